// The two bucketing steps for any kind of item: paths for the public functions, file numbers for the
// scan, which so holds no path twice. `stats_of(item)` gives the item's FileStats.
#pragma once

#include <string>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick {

template <class Item>
using ItemBuckets = OrderedMap<std::vector<Item>>;

// Key of the first bucketing: whole half-megapixels for an image, 512000-byte steps for the rest.
std::string resolution_key(const FileStats& stats);

// Key of a part of a split bucket: the bucket's key and the item's 100-KiB size step.
std::string size_key(const std::string& bucket_key, const FileStats& stats);

template <class Item>
void append_to_bucket(ItemBuckets<Item>& buckets, const std::string& key, Item item) {
    auto bucket = buckets.find(key);
    if (bucket == buckets.end()) {
        bucket = buckets.insert({key, std::vector<Item>{}}).first;
    }
    bucket.value().push_back(std::move(item));
}

template <class Item, class StatsOf>
ItemBuckets<Item> group_by_resolution(const std::vector<Item>& items, StatsOf stats_of) {
    ItemBuckets<Item> buckets;
    for (const Item& item : items) {
        append_to_bucket(buckets, resolution_key(stats_of(item)), item);
    }
    return buckets;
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

}  // namespace pairwick
