// How well the fingerprints of look-alike copies agree with their originals'. It reads the whole-scan
// corpus (make_corpus.sh: a copy of IMG_NNNN is IMG_NNNN-cK, re-encoded, resized, PNG or WebP by K) or
// the fidelity set (make_fidelity_set.sh: IMG_NNNN~KIND). For each copy it sets the pHash and dHash
// distances to its original beside the Balanced rules: a duplicate when the pHash is within the
// threshold, linked for review when the pHash is within the review margin and the dHash within the
// threshold: the hashes' side of the rules, before the scan's pixel and size filters. It also counts
// pairs of originals that the same rules would link, which the copies' agreement must not buy.
//
//   lookalike_agreement SET_DIR [--pairs]
//
// --pairs also prints one line per copy, "name phash dhash", to set two builds side by side with diff.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "fingerprints/fingerprint.h"
#include "photo_tool_v16.h"

namespace {

namespace fs = std::filesystem;

constexpr int REVIEW_MARGIN = 5;  // as the matcher's

struct Hashes {
    std::uint64_t phash = 0;
    std::uint64_t dhash = 0;
    bool ok = false;
};

Hashes hashes_of(const fs::path& file) {
    const std::optional<pairwick::FingerprintRecord> record =
        pairwick::process_single_file_threaded(file.string());
    if (!record || record->res_type != pairwick::RecordType::image) {
        std::fprintf(stderr, "%s: no image fingerprint%s%s\n", file.c_str(), record ? ": " : "",
                     record ? record->message.c_str() : "");
        return {};
    }
    return {std::get<pairwick::PerceptualHash>(record->h1).bits,
            std::get<pairwick::PerceptualHash>(record->h2).bits, true};
}

// Fingerprints every file on a few threads; each thread takes every n-th file.
std::vector<Hashes> hash_all(const std::vector<fs::path>& files) {
    std::vector<Hashes> result(files.size());
    const unsigned threads = std::max(1U, std::min(8U, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (std::size_t i = t; i < files.size(); i += threads) {
                result[i] = hashes_of(files[i]);
            }
        });
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    return result;
}

int distance(std::uint64_t a, std::uint64_t b) {
    return std::popcount(a ^ b);
}

struct Tally {
    int pairs = 0;
    int duplicates = 0;
    int linked = 0;
    int phash_total = 0;
    int dhash_total = 0;
    std::vector<int> phash_distances;
};

// Where a copy's name leaves its original's: npos for an original.
std::size_t copy_mark(const std::string& stem) {
    const std::size_t tilde = stem.rfind('~');
    return tilde != std::string::npos ? tilde : stem.rfind("-c");
}

std::string kind_of_copy(const std::string& stem) {
    static const char* const CORPUS_KINDS[] = {"re-encoded", "resized", "PNG", "WebP"};
    const std::size_t mark = copy_mark(stem);
    if (stem[mark] == '~') {
        return stem.substr(mark + 1);
    }
    return CORPUS_KINDS[std::stoi(stem.substr(mark + 2)) % 4];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: lookalike_agreement SET_DIR [--pairs]\n", stderr);
        return 2;
    }
    const bool print_pairs = argc > 2 && std::string(argv[2]) == "--pairs";
    pairwick::init_image_decoding(argv[0]);
    try {
        const fs::path images = fs::path(argv[1]) / "images";
        std::map<std::string, fs::path> originals;
        std::vector<fs::path> copies;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(images)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            const std::string stem = entry.path().stem().string();
            if (copy_mark(stem) != std::string::npos) {
                copies.push_back(entry.path());
            } else {
                originals.emplace(stem, entry.path());
            }
        }
        std::sort(copies.begin(), copies.end());
        std::vector<fs::path> files;
        files.reserve(originals.size() + copies.size());
        for (const auto& [stem, file] : originals) {
            files.push_back(file);
        }
        files.insert(files.end(), copies.begin(), copies.end());
        const std::vector<Hashes> hashes = hash_all(files);
        std::map<std::string, Hashes> original_hashes;
        for (std::size_t i = 0; i < originals.size(); ++i) {
            original_hashes.emplace(files[i].stem().string(), hashes[i]);
        }

        const int threshold = pairwick::CLEANING_LEVELS[pairwick::DEFAULT_CLEANING_LEVEL].threshold;
        std::map<std::string, Tally> tallies;
        for (std::size_t i = originals.size(); i < files.size(); ++i) {
            const std::string stem = files[i].stem().string();
            const Hashes& original = original_hashes.at(stem.substr(0, copy_mark(stem)));
            const Hashes& copy = hashes[i];
            if (!original.ok || !copy.ok) {
                continue;
            }
            const int p = distance(original.phash, copy.phash);
            const int d = distance(original.dhash, copy.dhash);
            Tally& tally = tallies[kind_of_copy(stem)];
            ++tally.pairs;
            tally.duplicates += p <= threshold ? 1 : 0;
            tally.linked += p <= threshold || (p <= threshold + REVIEW_MARGIN && d <= threshold) ? 1 : 0;
            tally.phash_distances.push_back(p);
            tally.phash_total += p;
            tally.dhash_total += d;
            if (print_pairs) {
                std::printf("%s %d %d\n", stem.c_str(), p, d);
            }
        }

        std::printf("%-11s %6s %10s %7s %14s %12s %12s\n", "copy", "pairs", "duplicate", "linked", "pHash med/max",
                    "pHash mean", "dHash mean");
        for (auto& [kind, tally] : tallies) {
            std::vector<int>& spread = tally.phash_distances;
            std::sort(spread.begin(), spread.end());
            const double pairs = std::max(1, tally.pairs);
            std::printf("%-11s %6d %10d %7d %10d / %-3d %12.3f %12.3f\n", kind.c_str(), tally.pairs,
                        tally.duplicates, tally.linked, spread.empty() ? 0 : spread[spread.size() / 2],
                        spread.empty() ? 0 : spread.back(), tally.phash_total / pairs, tally.dhash_total / pairs);
        }
        int linked_originals = 0;
        for (std::size_t i = 0; i < originals.size(); ++i) {
            for (std::size_t j = i + 1; j < originals.size(); ++j) {
                const int p = distance(hashes[i].phash, hashes[j].phash);
                const int d = distance(hashes[i].dhash, hashes[j].dhash);
                linked_originals += p <= threshold || (p <= threshold + REVIEW_MARGIN && d <= threshold) ? 1 : 0;
            }
        }
        std::printf("pairs of different originals linked at Balanced: %d of %zu originals\n", linked_originals,
                    originals.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lookalike_agreement: %s\n", error.what());
        return 1;
    }
    return 0;
}
