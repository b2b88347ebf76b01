// The two bucketing steps for any kind of item: paths for the public functions, file numbers for the
// scan, which so holds no path twice. `stats_of(item)` gives the item's FileStats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick {

template <class Item>
using ItemBuckets = OrderedMap<std::vector<Item>>;

// Key of the first bucketing: whole half-megapixels for an image, 512000-byte steps for the rest.
std::string resolution_key(const FileStats& stats);

// Key of the one bucket that holds every picture when resized copies are looked for; video and audio
// keep their resolution_key.
std::string any_resolution_key(const FileStats& stats);

// Key of a part of a split bucket: the bucket's key and the item's 100-KiB size step.
std::string size_key(const std::string& bucket_key, const FileStats& stats);

// The files of a bucket in the order they are matched: the one that would be kept first (is_better),
// ties by their number, which is their place in the inventory. The near step measures a file's size and pixels
// against the keeper of the moment; in the order the fingerprint pool happened to finish the files, one copy could
// be found in one scan and missed in the next. Best first, each file meets the file that is kept, as the rules
// mean.
std::vector<std::uint32_t> best_first(const std::vector<std::uint32_t>& files,
                                      const std::vector<FileStats>& stats);

template <class Item>
void append_to_bucket(ItemBuckets<Item>& buckets, const std::string& key, Item item) {
    auto bucket = buckets.find(key);
    if (bucket == buckets.end()) {
        bucket = buckets.insert({key, std::vector<Item>{}}).first;
    }
    bucket.value().push_back(std::move(item));
}

template <class Item, class KeyOf>
ItemBuckets<Item> group_by_key(const std::vector<Item>& items, KeyOf key_of) {
    ItemBuckets<Item> buckets;
    for (const Item& item : items) {
        append_to_bucket(buckets, key_of(item), item);
    }
    return buckets;
}

template <class Item, class StatsOf>
ItemBuckets<Item> group_by_resolution(const std::vector<Item>& items, StatsOf stats_of) {
    return group_by_key(items, [&](const Item& item) { return resolution_key(stats_of(item)); });
}

// The buckets a scan compares within, each whole however large: a copy must meet its original whatever
// else lies beside them, and the indexed matcher keeps a bucket of 100,000 files cheap. By resolution,
// or with `resized` every picture in one bucket, so that a resized or squashed copy meets its original.
template <class Item, class StatsOf>
ItemBuckets<Item> comparison_buckets(const std::vector<Item>& items, StatsOf stats_of, bool resized) {
    if (!resized) {
        return group_by_resolution(items, stats_of);
    }
    return group_by_key(items, [&](const Item& item) { return any_resolution_key(stats_of(item)); });
}

template <class Item, class StatsOf>
ItemBuckets<Item> split_large(ItemBuckets<Item> groups, StatsOf stats_of, std::size_t max_size) {
    ItemBuckets<Item> result;
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        const std::string& key = group->first;
        std::vector<Item>& items = group.value();
        if (items.size() <= max_size) {
            result.insert({key, std::move(items)});
            continue;
        }
        ItemBuckets<Item> parts;
        for (Item& item : items) {
            const std::string part_key = size_key(key, stats_of(item));
            append_to_bucket(parts, part_key, std::move(item));
        }
        for (auto part = parts.begin(); part != parts.end(); ++part) {
            result.insert({part->first, std::move(part.value())});
        }
    }
    return result;
}

// Images by whole half-megapixels ("img_{n}"), video and audio by 512000-byte steps ("media_{n}").
BucketMap group_files_by_resolution(const PathList& files, const StatsMap& stats_cache);

// Splits, once, every bucket of more than `max_size` files by 100-KiB size steps ("{key}_{n}"). The scan
// no longer uses it: two copies whose sizes fell into different steps were never compared.
BucketMap split_large_groups(const BucketMap& groups, const StatsMap& stats_cache,
                             std::size_t max_size = MAX_BUCKET_SIZE);

}  // namespace pairwick
