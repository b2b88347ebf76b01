/*
 * Keeps one record per distinct path and finds it again by the path's text. Path bytes are packed
 * end to end into large blocks, and a file's number leads to both its place there and its record.
 * A hash table with linear probing maps text to number; a slot holds the number plus one, so zero
 * means free.
 */
#include <functional>
#include <limits>

#include "photo_tool_v16.h"

namespace pairwick {

namespace {

// Large enough that a library's paths take few blocks, small enough that the last one's free room
// is nothing beside them.
constexpr std::size_t BLOCK_BYTES = std::size_t{64} * 1024;

std::size_t hash_of(std::string_view path) {
    return std::hash<std::string_view>{}(path);
}

}  // namespace

std::string_view ScannedFiles::path_of(std::size_t number) const {
    const Place& place = places_[number];
    return std::string_view(blocks_[place.block]).substr(place.offset, place.length);
}

std::optional<std::size_t> ScannedFiles::number_of(std::string_view path) const {
    if (slots_.empty()) {
        return std::nullopt;
    }
    // The size starts at 64 and doubles, so the mask wraps: with 64 slots, hash 200 starts at 200
    // & 63 = 8. Free slots always remain, which ends the walk.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash_of(path) & mask;; slot = (slot + 1) & mask) {
        if (slots_[slot] == 0) {
            return std::nullopt;
        }
        if (path_of(slots_[slot] - 1) == path) {
            return slots_[slot] - 1;
        }
    }
}

// Hashes the path read back through path_of, so the place and bytes must be stored first.
void ScannedFiles::put_in_slot(std::size_t number) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash_of(path_of(number)) & mask;
    while (slots_[slot] != 0) {
        slot = (slot + 1) & mask;
    }
    slots_[slot] = static_cast<std::uint32_t>(number + 1);
}

// Keeps at least half the slots free, so that a look-up ends after a few steps.
void ScannedFiles::grow_slots() {
    slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
    for (std::size_t number = 0; number < files_.size(); ++number) {
        put_in_slot(number);
    }
}

bool ScannedFiles::insert(std::string_view path, const ScannedFile& file) {
    if (number_of(path)) {
        return false;
    }
    if (files_.size() >= std::numeric_limits<std::uint32_t>::max() - 1 ||
        path.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("too many files for one scan");
    }
    // A path is never split over two blocks, since path_of returns one view; one longer than
    // BLOCK_BYTES gets a block of its own size.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < path.size()) {
        blocks_.emplace_back().reserve(std::max(BLOCK_BYTES, path.size()));
    }
    std::string& block = blocks_.back();
    places_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size()),
                       static_cast<std::uint32_t>(path.size())});
    block.append(path);
    files_.push_back(file);
    // The 33rd file gives 66 > 64, so the table goes to 128 slots; growing seats every file again,
    // the new one included.
    if (files_.size() * 2 > slots_.size()) {
        grow_slots();
    } else {
        put_in_slot(files_.size() - 1);
    }
    return true;
}

const ScannedFile* ScannedFiles::find(std::string_view path) const {
    const std::optional<std::size_t> number = number_of(path);
    return number ? &files_[*number] : nullptr;
}

ScannedFile* ScannedFiles::find(std::string_view path) {
    const std::optional<std::size_t> number = number_of(path);
    return number ? &files_[*number] : nullptr;
}

const ScannedFile& ScannedFiles::at(std::string_view path) const {
    const ScannedFile* file = find(path);
    if (file == nullptr) {
        throw std::out_of_range("not a scanned file: " + std::string(path));
    }
    return *file;
}

}  // namespace pairwick
