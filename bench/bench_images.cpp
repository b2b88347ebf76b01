#include "bench_images.h"

#include <stdlib.h>
#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace pairwick::bench {

namespace {

// Seeded normal noise of `width` x `height` for each of the three colour bands.
vips::VImage colour_noise(int width, int height, double sigma, int seed) {
    std::vector<vips::VImage> bands;
    bands.reserve(3);
    for (int band = 0; band < 3; ++band) {
        bands.push_back(vips::VImage::gaussnoise(
            width, height,
            vips::VImage::option()->set("sigma", sigma)->set("mean", 0.0)->set("seed", seed + band)));
    }
    return vips::VImage::bandjoin(bands);
}

// Noise made at 1/`factor` of the size and enlarged smoothly: structure of about `factor` pixels.
vips::VImage layer(int width, int height, int factor, double sigma, int seed) {
    const int small_width = width / factor + 2;
    const int small_height = height / factor + 2;
    vips::VImage small = colour_noise(small_width, small_height, sigma, seed);
    vips::VImage large = small.resize(factor, vips::VImage::option()->set("kernel", VIPS_KERNEL_CUBIC));
    return large.crop(0, 0, width, height);
}

}  // namespace

void write_photo_like_jpeg(const std::string& path, int width, int height, int quality, int seed) {
    // Feature sizes are given for a 4000-pixel-wide frame and follow the frame, so that a smaller
    // picture looks like the same scene photographed with fewer pixels.
    const double frame = std::max(width, height) / 4000.0;
    const auto feature = [frame](int pixels) {
        return std::max(2, static_cast<int>(std::lround(pixels * frame)));
    };
    vips::VImage shapes = layer(width, height, feature(400), 45.0, seed * 10);
    vips::VImage texture = layer(width, height, feature(24), 14.0, seed * 10 + 3);
    vips::VImage detail = layer(width, height, 3, 7.0, seed * 10 + 6);
    vips::VImage grain = colour_noise(width, height, 2.5, seed * 10 + 9);
    vips::VImage picture = (shapes + texture + detail + grain + 120.0).cast(VIPS_FORMAT_UCHAR);
    picture = picture.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // Chroma at half resolution both ways, as cameras store it; libvips would keep it whole from Q 90 up.
    picture.jpegsave(path.c_str(), vips::VImage::option()
                                       ->set("Q", quality)
                                       ->set("strip", true)
                                       ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON));
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pairwick-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot make a scratch folder");
    }
    root_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

}  // namespace pairwick::bench
