// Runs the fingerprint task on one file a given number of times, one after another on this thread, so
// that its CPU time can be set beside other decoders'. Also writes the benchmark's photo-like JPEG, so
// that the comparison script and the micro-benchmarks measure the same picture.
//
//   fingerprint_one --make-jpeg FILE [WIDTH HEIGHT QUALITY [SEED]]
//   fingerprint_one FILE COUNT
//
// A COUNT of 0 only starts the decoders, which measures the one-time start-up cost to subtract.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "bench_images.h"
#include "fingerprints/fingerprint.h"
#include "photo_tool_v16.h"

namespace {

int usage() {
    std::fputs(
        "usage: fingerprint_one --make-jpeg FILE [WIDTH HEIGHT QUALITY [SEED]]\n"
        "       fingerprint_one FILE COUNT\n",
        stderr);
    return 2;
}

int make_jpeg(int argc, char** argv) {
    const int width = argc > 3 ? std::atoi(argv[3]) : 4000;
    const int height = argc > 4 ? std::atoi(argv[4]) : 3000;
    const int quality = argc > 5 ? std::atoi(argv[5]) : 90;
    const int seed = argc > 6 ? std::atoi(argv[6]) : 1;
    if (width <= 0 || height <= 0 || quality <= 0 || quality > 100) {
        return usage();
    }
    pairwick::bench::write_photo_like_jpeg(argv[2], width, height, quality, seed);
    return 0;
}

int fingerprint_repeatedly(const std::string& file, long count) {
    for (long i = 0; i < count; ++i) {
        std::optional<pairwick::FingerprintRecord> record = pairwick::process_single_file_threaded(file);
        if (!record || record->res_type != pairwick::RecordType::image) {
            std::fprintf(stderr, "%s: no image fingerprint: %s\n", file.c_str(),
                         record ? record->message.c_str() : "not an image file");
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    pairwick::init_image_decoding(argv[0]);
    try {
        if (argc >= 3 && std::string(argv[1]) == "--make-jpeg") {
            return make_jpeg(argc, argv);
        }
        if (argc != 3) {
            return usage();
        }
        const long count = std::atol(argv[2]);
        return count >= 0 ? fingerprint_repeatedly(argv[1], count) : usage();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "fingerprint_one: %s\n", failure.what());
        return 1;
    }
}
