// Writes the hostile pictures that decoding was measured against into a folder, for timing a scan of
// them by hand (bench/README.md says how), and into FOLDER/at-the-bounds the costliest of each kind
// that the bounds still let through:
//   make_hostile_images FOLDER
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "hostile_images.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_hostile_images FOLDER\n";
        return 2;
    }
    namespace hostile = pairwick::hostile;
    const std::filesystem::path folder(argv[1]);
    try {
        std::filesystem::create_directories(folder);
        const auto at = [&](const char* name) { return (folder / name).string(); };
        hostile::write_heif_grid_of_one_tile(at("grid-31x31-of-one-512-tile.heic"), 31, 31, 512);
        hostile::write_heif_grid_of_one_tile(at("grid-255x255-of-64-tiles.heic"), 255, 255, 64);
        hostile::write_animated_webp(at("animation-16383-canvas.webp"), 16383);
        hostile::write_tiff_of_pages(at("100000-pages.tiff"), 100'000);
        hostile::write_png_of_zeros(at("rgba16-20000x15000-zeros.png"), 20000, 15000, 4, 16);

        std::filesystem::create_directories(folder / "at-the-bounds");
        // 9216 x 9216 (972 MiB at libheif's 12 bytes a pixel), refused for showing its tile again; 4096 x
        // 4096, whose tile is shown again in just under the 16 megapixels allowed.
        hostile::write_heif_grid_of_one_tile(at("grid-18x18-of-one-512-tile.heic"), 18, 18, 512);
        hostile::write_heif_grid_of_one_tile(at("at-the-bounds/grid-8x8-of-one-512-tile.heic"), 8, 8, 512);
        hostile::write_animated_webp(at("at-the-bounds/animation-8192-canvas.webp"), 8192);
        hostile::write_tiff_of_pages(at("at-the-bounds/1000-pages.tiff"), 1000);
        // The pixel limit, 300 megapixels, in 8-bit RGB: 900 MB of samples.
        hostile::write_png_of_zeros(at("at-the-bounds/rgb8-17320x17320-zeros.png"), 17320, 17320, 3, 8);
    } catch (const std::exception& error) {
        std::cerr << "make_hostile_images: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
