/*
 * Sorts files into buckets by a text key, first coarsely by pixel count or byte size, then by
 * finer size steps where a bucket is too full. Both passes look each path up in the stats cache,
 * so it needs an entry there.
 */
#include "photo_tool_v16.h"

namespace pairwick {

namespace {

constexpr std::int64_t HALF_MEGAPIXEL = 500000;
constexpr std::int64_t MEDIA_SIZE_STEP = 512000;
constexpr std::int64_t KIB = 1024;
constexpr std::int64_t SPLIT_STEP_KIB = 100;

void append(BucketMap& buckets, const std::string& key, const Path& path) {
    auto bucket = buckets.find(key);
    if (bucket == buckets.end()) {
        bucket = buckets.insert({key, PathList{}}).first;
    }
    bucket.value().push_back(path);
}

}  // namespace

BucketMap group_files_by_resolution(const PathList& files, const StatsMap& stats_cache) {
    BucketMap buckets;
    for (const Path& path : files) {
        // 12,000,000 pixels give img_24; a file with no pixels and 1,300,000 bytes gives media_2.
        const FileStats& stats = *stats_cache.at(path);
        // Whole half-megapixels, computed in integers: the same as megapixels / 0.5 rounded down,
        // without floating-point edges.
        std::string key = stats.pixels == 0 ? "media_" + std::to_string(stats.size / MEDIA_SIZE_STEP)
                                            : "img_" + std::to_string(stats.pixels / HALF_MEGAPIXEL);
        append(buckets, key, path);
    }
    return buckets;
}

BucketMap split_large_groups(const BucketMap& groups, const StatsMap& stats_cache, std::size_t max_size) {
    BucketMap result;
    for (const auto& [key, paths] : groups) {
        if (paths.size() <= max_size) {
            result.insert({key, paths});
            continue;
        }
        BucketMap parts;
        for (const Path& path : paths) {
            // 250,000 bytes are 244 whole KiB, so step 2: img_24 becomes img_24_2. Files of
            // similar size share a part, which can still exceed max_size.
            const std::int64_t size_bucket = stats_cache.at(path)->size / KIB / SPLIT_STEP_KIB;
            append(parts, key + "_" + std::to_string(size_bucket), path);
        }
        for (auto part = parts.begin(); part != parts.end(); ++part) {
            // Looping by iterator gives access to value(), so the list is moved, not copied.
            result.insert({part->first, std::move(part.value())});
        }
    }
    return result;
}

}  // namespace pairwick
