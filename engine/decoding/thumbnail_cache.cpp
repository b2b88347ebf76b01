/*
 * Keeps thumbnails in memory under a byte bound and drops the least recently used first. A list
 * holds the entries in order of use, and a map finds them by box and path. One mutex covers the
 * list, the map and the byte count, which must change together.
 */
#include <list>
#include <mutex>
#include <unordered_map>

#include "photo_tool_v16.h"

namespace pairwick {

namespace {

// A thumbnail's share of the bound: its pixels and what holds them.
std::size_t cost_of(const Thumbnail& thumbnail) {
    return thumbnail.image.rgb.size() + thumbnail.error.size() + sizeof(Thumbnail) + 64;
}

// The box comes first and contains no colon, so two different pairs cannot share a key even when a
// path has colons.
std::string key_of(const Path& path, int box) {
    return std::to_string(box) + ":" + path;
}

}  // namespace

struct ThumbnailCache::State {
    struct Entry {
        std::string key;
        std::shared_ptr<const Thumbnail> thumbnail;
        std::size_t cost;
    };
    std::size_t max_bytes;
    std::size_t bytes = 0;
    std::list<Entry> entries;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    mutable std::mutex mutex;

    // Call with the mutex held. The key is read from the entry, so the list node must go last.
    void drop(std::list<Entry>::iterator entry) {
        bytes -= entry->cost;
        index.erase(entry->key);
        entries.erase(entry);
    }
};

ThumbnailCache::ThumbnailCache(std::size_t max_bytes) : state_(std::make_unique<State>()) {
    state_->max_bytes = max_bytes;
}

ThumbnailCache::~ThumbnailCache() = default;

std::shared_ptr<const Thumbnail> ThumbnailCache::find(const Path& path, int box) {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->index.find(key_of(path, box));
    if (found == state_->index.end()) {
        return nullptr;
    }
    // splice relinks the node without moving the entry, so the iterator kept in the index stays
    // valid.
    state_->entries.splice(state_->entries.begin(), state_->entries, found->second);
    return found->second->thumbnail;
}

void ThumbnailCache::put(const Path& path, int box, std::shared_ptr<const Thumbnail> thumbnail) {
    if (!thumbnail) {
        return;
    }
    const std::size_t cost = cost_of(*thumbnail);
    std::string key = key_of(path, box);
    std::lock_guard lock(state_->mutex);
    // The old entry goes before the size check, so a replacement too large to keep does not leave
    // an outdated thumbnail behind.
    if (const auto found = state_->index.find(key); found != state_->index.end()) {
        state_->drop(found->second);
    }
    if (cost > state_->max_bytes) {
        return;
    }
    // With a bound of 1000, 900 held and a cost of 300, entries go from the back until at most 700
    // remain.
    while (state_->bytes + cost > state_->max_bytes && !state_->entries.empty()) {
        state_->drop(std::prev(state_->entries.end()));
    }
    // The key is copied here and moved only on the next line; the other order would store an
    // emptied key.
    state_->entries.push_front({key, std::move(thumbnail), cost});
    state_->index.emplace(std::move(key), state_->entries.begin());
    state_->bytes += cost;
}

std::size_t ThumbnailCache::bytes() const {
    std::lock_guard lock(state_->mutex);
    return state_->bytes;
}

}  // namespace pairwick
