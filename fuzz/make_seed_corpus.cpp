// Writes the fingerprint fuzzer's seed corpus into the folder given: a small valid file of every kind
// the decoders take (JPEG baseline and progressive, PNG, WebP, TIFF, HEIC, BMP, GIF), each under the
// extension byte that names it, then a truncated and a bit-flipped copy of each.
//   make_seed_corpus FOLDER
#include <vips/vips8>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "photo_tool_v16.h"

namespace {

struct Seed {
    std::string name;
    std::string saver_suffix;  // libvips picks the saver by this suffix, with its options
    std::string_view extension;
};

std::uint8_t selector_of(std::string_view extension) {
    for (std::size_t i = 0; i < pairwick::fuzz::EXTENSIONS.size(); ++i) {
        if (pairwick::fuzz::EXTENSIONS[i] == extension) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return 0;
}

// Smooth colour with some noise: enough structure for every codec to use its real paths.
vips::VImage picture(int width, int height) {
    vips::VImage xy = vips::VImage::xyz(width, height);
    vips::VImage x = xy.extract_band(0) * (255.0 / width);
    vips::VImage y = xy.extract_band(1) * (255.0 / height);
    // A fixed seed: the corpus, and so a fuzzing run from it, is the same on every machine.
    vips::VImage noise =
        vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 20.0)->set("seed", 1));
    return x.bandjoin(y).bandjoin((x + y + noise) / 2.0).cast(VIPS_FORMAT_UCHAR);
}

void write_seed(const std::string& file, std::uint8_t selector, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.put(static_cast<char>(selector));
    out << bytes;
}

std::string encode(const vips::VImage& image, const std::string& suffix) {
    void* buffer = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(suffix.c_str(), &buffer, &size);
    std::string bytes(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return bytes;
}

// A few single-bit flips spread over the file, the same ones every time the corpus is made.
std::string bit_flipped(std::string bytes) {
    for (std::size_t at = bytes.size() / 7; at < bytes.size(); at += bytes.size() / 5 + 1) {
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seed_corpus FOLDER\n");
        return 2;
    }
    pairwick::init_image_decoding(argv[0]);
    const std::string folder = argv[1];
    const std::vector<Seed> seeds{
        {"jpeg-baseline", ".jpg[Q=80]", "jpg"},
        {"jpeg-progressive", ".jpg[Q=80,interlace]", "jpeg"},
        {"png", ".png", "png"},
        {"png-interlaced", ".png[interlace]", "png"},
        {"webp", ".webp[Q=70]", "webp"},
        {"webp-lossless", ".webp[lossless]", "webp"},
        {"tiff", ".tif", "tiff"},
        {"tiff-deflate", ".tif[compression=deflate]", "raw"},
        {"heic", ".heic[Q=50]", "heic"},
        {"heif-named", ".heic[Q=50]", "heif"},
        {"bmp", ".bmp", "bmp"},
        {"gif-content", ".gif", "png"},
    };
    const vips::VImage image = picture(64, 64);
    int written = 0;
    for (const Seed& seed : seeds) {
        std::string bytes;
        try {
            bytes = encode(image, seed.saver_suffix);
        } catch (const vips::VError& error) {
            std::fprintf(stderr, "no %s seed: this libvips cannot write it (%s)\n", seed.name.c_str(),
                         error.what());
            continue;
        }
        const std::uint8_t selector = selector_of(seed.extension);
        write_seed(folder + "/" + seed.name, selector, bytes);
        write_seed(folder + "/" + seed.name + "-truncated", selector, bytes.substr(0, bytes.size() / 2));
        write_seed(folder + "/" + seed.name + "-bitflip", selector, bit_flipped(bytes));
        written += 3;
    }
    // The digest path: a short clip-like file and an empty one.
    write_seed(folder + "/video", selector_of("mp4"),
               std::string("\0\0\0\x18"
                           "ftypmp42",
                           12) +
                   std::string(500, 'v'));
    write_seed(folder + "/video-empty", selector_of("mp4"), "");
    std::printf("%d seed files in %s\n", written + 2, folder.c_str());
    return 0;
}
