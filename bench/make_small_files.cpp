// Writes COUNT one-pixel pictures of each of PNG, WebP and JPEG, every one of its own colour, into
// FOLDER/png, FOLDER/webp and FOLDER/jpeg: a folder of small files, where what a scan costs is the
// cost of each file beyond its pixels (small_files.sh).
//   make_small_files FOLDER [COUNT]
#include <vips/vips8>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || VIPS_INIT(argv[0]) != 0) {
        std::cerr << "usage: make_small_files FOLDER [COUNT]\n";
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const int count = argc == 3 ? std::atoi(argv[2]) : 10000;
    const struct {
        const char* name;
        const char* extension;
        const char* format;  // libvips's saver and its options
    } kinds[] = {{"png", ".png", ".png"}, {"webp", ".webp", ".webp[lossless]"}, {"jpeg", ".jpg", ".jpg[Q=90]"}};
    try {
        for (const auto& kind : kinds) {
            std::filesystem::create_directories(folder / kind.name);
            for (int i = 0; i < count; ++i) {
                const std::vector<double> colour{static_cast<double>(i % 256),
                                                 static_cast<double>((i / 256) % 256),
                                                 static_cast<double>((i * 37) % 256)};
                const vips::VImage pixel = vips::VImage::black(1, 1, vips::VImage::option()->set("bands", 3))
                                               .new_from_image(colour)
                                               .cast(VIPS_FORMAT_UCHAR);
                void* bytes = nullptr;
                std::size_t size = 0;
                pixel.write_to_buffer(kind.format, &bytes, &size);
                std::ofstream out(folder / kind.name / (std::to_string(i) + kind.extension), std::ios::binary);
                out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
                g_free(bytes);
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "make_small_files: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
