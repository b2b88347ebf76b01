// Writes the large-tree benchmark's pictures: distinct photo-like JPEGs, a thousand to a folder, by
// default 320 x 240, the size of a phone's thumbnail cache. Picture i is made from seed i + 1 alone, so
// the same arguments give the same files, and several processes can share the work by taking every
// STEP-th picture from FIRST on. SIZES ("64x48" or "160x120,1200x900,...") gives the resolutions: picture
// i takes the (i mod n)-th; a picture larger than 320 x 240 is drawn at most that size and enlarged.
//
//   make_tree FOLDER COUNT [FIRST STEP [SIZES]]
//
// A picture already written (a file of that name that is not empty) is kept, so an interrupted run
// can be finished.

#include <sys/stat.h>

#include <vips/vips8>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "photo_tool_v16.h"

namespace {

constexpr int DRAWN_WIDTH = 320;
constexpr int DRAWN_HEIGHT = 240;
constexpr int QUALITY = 80;
constexpr long PER_FOLDER = 1000;
constexpr int BANDS = 3;

// A grid of random colours enlarged smoothly over the whole picture: one level of its structure.
struct ColourGrid {
    int columns;
    int rows;
    double amplitude;
    std::vector<double> values;  // rows x columns x BANDS, in -1..1

    ColourGrid(int grid_columns, int grid_rows, double grid_amplitude, std::mt19937_64& random)
        : columns(grid_columns), rows(grid_rows), amplitude(grid_amplitude) {
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        values.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * BANDS);
        for (double& value : values) {
            value = unit(random);
        }
    }

    double at(int x, int y, int width, int height, int band) const {
        const double gx = static_cast<double>(x) * (columns - 1) / std::max(width - 1, 1);
        const double gy = static_cast<double>(y) * (rows - 1) / std::max(height - 1, 1);
        const int x0 = std::min(static_cast<int>(gx), columns - 2);
        const int y0 = std::min(static_cast<int>(gy), rows - 2);
        const double fx = gx - x0;
        const double fy = gy - y0;
        auto value = [&](int cx, int cy) {
            return values[(static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns) +
                           static_cast<std::size_t>(cx)) *
                              static_cast<std::size_t>(BANDS) +
                          static_cast<std::size_t>(band)];
        };
        const double top = value(x0, y0) * (1 - fx) + value(x0 + 1, y0) * fx;
        const double bottom = value(x0, y0 + 1) * (1 - fx) + value(x0 + 1, y0 + 1) * fx;
        return amplitude * (top * (1 - fy) + bottom * fy);
    }
};

// Broad shapes, smaller texture and a little grain, as a thumbnail of a photograph has: distinct
// pictures hash far apart, and the files compress to thumbnail sizes.
struct Size {
    int width = DRAWN_WIDTH;
    int height = DRAWN_HEIGHT;
};

void write_picture(const std::string& path, long number, Size size) {
    std::mt19937_64 random(static_cast<std::uint64_t>(number) + 1);
    const ColourGrid shapes(7, 6, 90.0, random);
    const ColourGrid texture(40, 30, 25.0, random);
    std::uniform_int_distribution<int> grain(-4, 4);
    // Drawing costs per pixel; enlarging with libvips does not, so large pictures are drawn small.
    const double scale = std::min(1.0, std::min(static_cast<double>(DRAWN_WIDTH) / size.width,
                                                static_cast<double>(DRAWN_HEIGHT) / size.height));
    const int width = std::max(1, static_cast<int>(size.width * scale));
    const int height = std::max(1, static_cast<int>(size.height * scale));
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * BANDS);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int band = 0; band < BANDS; ++band) {
                const double value = 128.0 + shapes.at(x, y, width, height, band) +
                                     texture.at(x, y, width, height, band) + grain(random);
                pixels[at++] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
            }
        }
    }
    vips::VImage image =
        vips::VImage::new_from_memory(pixels.data(), pixels.size(), width, height, BANDS, VIPS_FORMAT_UCHAR);
    if (width != size.width || height != size.height) {
        image = image.resize(static_cast<double>(size.width) / width,
                             vips::VImage::option()->set("vscale", static_cast<double>(size.height) / height));
    }
    image.jpegsave(path.c_str(), vips::VImage::option()
                                     ->set("Q", QUALITY)
                                     ->set("strip", true)
                                     ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON));
}

std::string picture_path(const std::string& folder, long number) {
    char name[64];
    std::snprintf(name, sizeof name, "/d%03ld/IMG_%06ld.jpg", number / PER_FOLDER, number);
    return folder + name;
}

// "64x48,1200x900" as sizes; empty when the text is not such a list.
std::vector<Size> parse_sizes(const std::string& text) {
    std::vector<Size> sizes;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        Size size;
        char by = 0;
        std::istringstream fields(item);
        if (!(fields >> size.width >> by >> size.height) || by != 'x' || size.width <= 0 || size.height <= 0) {
            return {};
        }
        sizes.push_back(size);
    }
    return sizes;
}

bool already_written(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5 && argc != 6) {
        std::fputs("usage: make_tree FOLDER COUNT [FIRST STEP [SIZES]]\n", stderr);
        return 2;
    }
    const std::vector<Size> sizes = argc == 6 ? parse_sizes(argv[5]) : std::vector<Size>{Size{}};
    if (sizes.empty()) {
        std::fputs("make_tree: SIZES is a list such as 64x48,1200x900\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const long count = std::atol(argv[2]);
    const long first = argc >= 5 ? std::atol(argv[3]) : 0;
    const long step = argc >= 5 ? std::atol(argv[4]) : 1;
    if (count < 0 || first < 0 || step <= 0) {
        std::fputs("make_tree: COUNT and FIRST must not be negative, STEP must be positive\n", stderr);
        return 2;
    }
    pairwick::init_image_decoding(argv[0]);
    try {
        for (long number = first; number < count; number += step) {
            const std::string path = picture_path(folder, number);
            if (already_written(path)) {
                continue;
            }
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            // Written under a temporary name first, so that a stopped run never leaves half a picture.
            const std::string part = path + ".part.jpg";
            write_picture(part, number, sizes[static_cast<std::size_t>(number) % sizes.size()]);
            std::filesystem::rename(part, path);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make_tree: %s\n", failure.what());
        return 1;
    }
    return 0;
}
