// Prints how far apart the detail prints and the close views of pairs of pictures lie (brightness:
// mean and worst cell; colour too for the close look), and what the scan's finer look makes of them:
// the figures the copy tolerances are set from.
//
//   detail_pairs FILE OTHER...     each OTHER against FILE
//   detail_pairs --pairs LIST      each line of LIST: "FILE<TAB>OTHER[<TAB>label]"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "decoding/image_kind.h"
#include "fingerprints/close_look.h"
#include "fingerprints/detail_print.h"
#include "fingerprints/fingerprint.h"
#include "fingerprints/perceptual_hash.h"
#include "photo_tool_v16.h"

namespace {

using namespace pairwick;

const char* verdict_name(CopyVerdict verdict) {
    switch (verdict) {
        case CopyVerdict::copy:
            return "copy";
        case CopyVerdict::look_alike:
            return "look-alike";
        case CopyVerdict::unrelated:
            return "unrelated";
    }
    return "?";
}

bool print_pair(const std::string& file, const std::string& other, const std::string& label) {
    const FileReading a = read_fingerprint(file);
    const FileReading b = read_fingerprint(other);
    if (!a.detail || !b.detail) {
        std::fprintf(stderr, "%s / %s: no detail print (%s%s)\n", file.c_str(), other.c_str(), a.message.c_str(),
                     b.message.c_str());
        return false;
    }
    const DetailDistance d = detail_distance(*a.detail, *b.detail);
    const DetailKinship kinship = kinship_of(a.stats, b.stats);
    // Read as the scan reads a pair: two JPEGs straight from libjpeg, anything else as a thumbnail.
    const bool jpegs = a.stats.format == static_cast<int>(ImageKind::jpeg) + 1 &&
                       b.stats.format == static_cast<int>(ImageKind::jpeg) + 1;
    const ColourDecode how = jpegs ? ColourDecode::jpeg_scaled : ColourDecode::as_thumbnail;
    const std::optional<CloseView> near_a = close_view_of(file, how);
    const std::optional<CloseView> near_b = close_view_of(other, how);
    CloseDistance close;
    if (near_a && near_b) {
        close = close_distance(*near_a, *near_b);
    }
    const CopyVerdict verdict = compare_details(*a.detail, *b.detail, kinship);
    const bool close_copy = near_a && near_b && close_copies(*near_a, *near_b, kinship);
    std::printf("%-12s p %2d d %2d  luma %6.2f %3d  close %3d: %5.2f %3d %5.2f %3d  %s%s  %s\n", label.c_str(),
                hamming_distance(PerceptualHash{a.print.first}, PerceptualHash{b.print.first}),
                hamming_distance(PerceptualHash{a.print.second}, PerceptualHash{b.print.second}), d.luma_mean,
                d.luma_worst, close.cells, close.luma_mean, close.luma_worst, close.chroma_mean,
                close.chroma_worst,
                verdict == CopyVerdict::copy && !close_copy ? "look-alike (close)" : verdict_name(verdict),
                is_flat(*a.detail) || is_flat(*b.detail) ? " (flat)" : "", other.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: detail_pairs FILE OTHER... | detail_pairs --pairs LIST\n", stderr);
        return 2;
    }
    pairwick::init_image_decoding(argv[0]);
    bool all = true;
    if (std::string(argv[1]) == "--pairs") {
        std::ifstream list(argv[2]);
        std::string line;
        while (std::getline(list, line)) {
            std::istringstream fields(line);
            std::string file;
            std::string other;
            std::string label;
            std::getline(fields, file, '\t');
            std::getline(fields, other, '\t');
            std::getline(fields, label, '\t');
            all = print_pair(file, other, label) && all;
        }
        return all ? 0 : 1;
    }
    for (int i = 2; i < argc; ++i) {
        all = print_pair(argv[1], argv[i], "") && all;
    }
    return all ? 0 : 1;
}
