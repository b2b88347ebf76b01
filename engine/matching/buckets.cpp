#include <algorithm>
#include <tuple>

#include "matching/bucket_grouping.h"
#include "matching/match_pass.h"

namespace pairwick {

namespace {

constexpr std::int64_t HALF_MEGAPIXEL = 500000;
constexpr std::int64_t MEDIA_SIZE_STEP = 512000;
constexpr std::int64_t KIB = 1024;
constexpr std::int64_t SPLIT_STEP_KIB = 100;

}  // namespace

std::string resolution_key(const FileStats& stats) {
    // Whole half-megapixels, computed in integers: the same as megapixels / 0.5 rounded down, without
    // floating-point edges.
    return stats.pixels == 0 ? "media_" + std::to_string(stats.size / MEDIA_SIZE_STEP)
                             : "img_" + std::to_string(stats.pixels / HALF_MEGAPIXEL);
}

std::string any_resolution_key(const FileStats& stats) {
    return stats.pixels == 0 ? resolution_key(stats) : "img_all";
}

std::string size_key(const std::string& bucket_key, const FileStats& stats) {
    // Both divisions round down: 250000 bytes are 244 KiB, step 2, so "img_3" becomes "img_3_2".
    return bucket_key + "_" + std::to_string(stats.size / KIB / SPLIT_STEP_KIB);
}

BucketMap group_files_by_resolution(const PathList& files, const StatsMap& stats_cache) {
    return group_by_resolution(files, [&](const Path& path) -> const FileStats& { return *stats_cache.at(path); });
}

BucketMap split_large_groups(const BucketMap& groups, const StatsMap& stats_cache, std::size_t max_size) {
    // split_large takes its groups by value, so it moves paths out of a copy and the caller's map
    // stays whole.
    return split_large(
        groups, [&](const Path& path) -> const FileStats& { return *stats_cache.at(path); }, max_size);
}

std::vector<std::uint32_t> best_first(const std::vector<std::uint32_t>& files,
                                      const std::vector<FileStats>& stats) {
    std::vector<std::uint32_t> ordered = files;
    // By one key, not by is_better: its rule across formats is no order (a large new JPEG before a
    // small old one, which goes before a PNG of between), and sort needs one. A file met later that is
    // the better keeper still displaces the one met first.
    const auto key = [&stats](std::uint32_t file) {
        const FileStats& s = stats[file];
        return std::tuple(!s.in_protected_folder, -s.pixels, -s.size, s.mod_date, file);
    };
    std::sort(ordered.begin(), ordered.end(),
              [&key](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    return ordered;
}

}  // namespace pairwick
