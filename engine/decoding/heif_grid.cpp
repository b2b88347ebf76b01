/*
 * Counts the cells that a HEIF file's primary picture is assembled from, and the different stored
 * items that fill them, using only the first bytes of the file. boxes_of splits a span into boxes,
 * and heif_grid_cells applies it level by level: the top, then inside meta, then inside iref,
 * where the dimg reference from the item named by pitm lists the tiles. Boxes are views into the
 * caller's bytes, which must outlive them. A missing box or a field cut short gives nullopt.
 */
#include "decoding/heif_grid.h"

#include <algorithm>
#include <vector>

namespace pairwick::detail {

namespace {

// A reader of big-endian fields that fails, rather than reads past the end.
class Fields {
public:
    explicit Fields(std::string_view data) : data_(data) {}

    bool read(std::size_t bytes, std::uint64_t& value) {
        // Subtracting cannot wrap, because at_ never passes the end; at_ + bytes could.
        if (bytes > data_.size() - at_) {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value = (value << 8) | static_cast<unsigned char>(data_[at_ + i]);
        }
        at_ += bytes;
        return true;
    }

private:
    std::string_view data_;
    std::size_t at_ = 0;
};

struct Box {
    std::string_view type;
    std::string_view body;
};

// The boxes of `data`, in order; a box that claims more than is there ends the list (the file may go
// on past what was read).
std::vector<Box> boxes_of(std::string_view data) {
    std::vector<Box> boxes;
    while (data.size() >= 8) {
        std::uint64_t size = 0;
        Fields(data).read(4, size);
        const std::string_view type = data.substr(4, 4);
        std::size_t header = 8;
        // A size of 1 means that the real size follows in eight more bytes.
        if (size == 1) {
            if (!Fields(data.substr(8)).read(8, size)) {
                break;
            }
            header = 16;
        } else if (size == 0) {
            size = data.size();  // to the end of its container
        }
        // The size includes the header. A smaller one would make size - header wrap below, and a
        // 64-bit size of 0 would loop forever.
        if (size < header) {
            break;
        }
        if (size > data.size()) {
            // The part that was read is kept, so a meta box longer than the reading can still be
            // searched.
            boxes.push_back({type, data.substr(header)});  // cut off where the reading ended
            break;
        }
        boxes.push_back({type, data.substr(header, size - header)});
        data.remove_prefix(size);
    }
    return boxes;
}

// Gives the first match, as a pointer into `boxes`, which must outlive it.
const Box* find(const std::vector<Box>& boxes, std::string_view type) {
    const auto found =
        std::find_if(boxes.begin(), boxes.end(), [type](const Box& box) { return box.type == type; });
    return found == boxes.end() ? nullptr : &*found;
}

// A full box's version; its body then starts after the version and flags.
bool full_box(std::string_view body, unsigned& version, std::string_view& rest) {
    if (body.size() < 4) {
        return false;
    }
    version = static_cast<unsigned char>(body[0]);
    rest = body.substr(4);
    return true;
}

}  // namespace

std::optional<HeifGridCells> heif_grid_cells(std::string_view file_start) {
    const std::vector<Box> top = boxes_of(file_start);
    const Box* meta = find(top, "meta");
    unsigned version = 0;
    std::string_view meta_body;
    if (meta == nullptr || !full_box(meta->body, version, meta_body)) {
        return std::nullopt;
    }
    const std::vector<Box> items = boxes_of(meta_body);
    const Box* pitm = find(items, "pitm");
    const Box* iref = find(items, "iref");
    std::string_view body;
    if (pitm == nullptr || iref == nullptr || !full_box(pitm->body, version, body)) {
        return std::nullopt;
    }
    std::uint64_t primary = 0;
    if (Fields fields(body); !fields.read(version == 0 ? 2 : 4, primary)) {
        return std::nullopt;
    }
    if (!full_box(iref->body, version, body)) {
        return std::nullopt;
    }
    const std::size_t id_bytes = version == 0 ? 2 : 4;
    for (const Box& reference : boxes_of(body)) {
        if (reference.type != "dimg") {
            continue;
        }
        Fields fields(reference.body);
        std::uint64_t from = 0;
        std::uint64_t count = 0;
        if (!fields.read(id_bytes, from) || !fields.read(2, count)) {
            return std::nullopt;
        }
        if (from != primary) {
            continue;
        }
        // The count came from two bytes, so this allocates at most 65535 entries.
        std::vector<std::uint64_t> tiles(count);
        for (std::uint64_t& tile : tiles) {
            if (!fields.read(id_bytes, tile)) {
                return std::nullopt;
            }
        }
        std::sort(tiles.begin(), tiles.end());
        // unique drops only neighbouring repeats, hence the sort: tiles 7, 9, 7, 7 become 7, 7, 7,
        // 9, giving 4 cells and 2 distinct tiles.
        const auto distinct = static_cast<std::uint32_t>(std::unique(tiles.begin(), tiles.end()) - tiles.begin());
        return HeifGridCells{static_cast<std::uint32_t>(count), distinct};
    }
    return std::nullopt;
}

}  // namespace pairwick::detail
