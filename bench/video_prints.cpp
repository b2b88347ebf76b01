// The re-encoded-video search's print of each clip named, and how far each clip's frames lie from the
// first clip's: for seeing why two encodes of one clip do or do not meet.
//
//   video_prints ORIGINAL COPY...
#include <algorithm>
#include <cstdio>
#include <string>

#include "fingerprints/perceptual_hash.h"
#include "fingerprints/video_print.h"
#include "matching/similar_videos.h"

int main(int argc, char** argv) {
    using namespace pairwick;
    if (argc < 2) {
        std::fprintf(stderr, "usage: video_prints ORIGINAL COPY...\n");
        return 2;
    }
    std::optional<VideoPrint> first;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        const std::optional<VideoPrint> print = video_print(argv[i], error);
        if (!print) {
            std::printf("%s: %s\n", argv[i], error.c_str());
            continue;
        }
        std::printf("%s: %.3f s, aspect %.3f, %lld pixels, frames", argv[i], print->duration, print->aspect,
                    static_cast<long long>(print->pixels));
        for (std::size_t f = 0; f < print->frames.size(); ++f) {
            const bool here = (print->valid & (1U << f)) != 0;
            const bool there = first && (first->valid & (1U << f)) != 0;
            if (!here) {
                std::printf("  -");
            } else if (first && there && i > 1) {
                std::printf("  %2d",
                            hamming_distance(PerceptualHash{print->frames[f]}, PerceptualHash{first->frames[f]}));
            } else {
                std::printf("  ok");
            }
        }
        // How far apart the clip's own frames lie: frames this close cannot tell its moments apart.
        int spread = 0;
        for (std::size_t f = 0; f < print->frames.size(); ++f) {
            for (std::size_t g = f + 1; g < print->frames.size(); ++g) {
                if ((print->valid & (1U << f)) != 0 && (print->valid & (1U << g)) != 0) {
                    spread = std::max(spread, hamming_distance(PerceptualHash{print->frames[f]},
                                                               PerceptualHash{print->frames[g]}));
                }
            }
        }
        std::printf("  spread %d", spread);
        if (first && i > 1) {
            constexpr const char* VERDICTS[] = {"none", "review", "same"};
            std::printf("  at Balanced: %s", VERDICTS[static_cast<int>(compare_clips(*first, *print, 2))]);
        }
        std::printf("\n");
        if (!first) {
            first = print;
        }
    }
    return 0;
}
