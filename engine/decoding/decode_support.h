// Pieces the JPEG and the libvips decoders share: what a decode gives, how it fails, and its bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "decoding/detail_grid.h"
#include "decoding/gray_image.h"
#include "decoding/memory_budget.h"

namespace pairwick {

// The side of the box that the grayscale copy a picture is hashed from must fit in.
inline constexpr int HASH_BOX = 256;

// A failure to read one image; what() is the message for its error line.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DecodedImage {
    std::uint8_t format = 0;  // the ImageKind it was read as, plus one
    std::int64_t pixels = 0;  // width x height of the stored image, before any shrinking
    GrayImage gray;           // fits inside HASH_BOX x HASH_BOX, never enlarged
    int orientation = 1;      // the turn, by Exif's numbers, that `gray` still needs to be upright
    bool camera = false;      // the file names the camera that took it
    DetailPrint detail;       // of the upright picture, once decode_for_hashing has turned it
};

// A picture in Rec.601 planes of one size (chroma 128 where it has no colour), upright.
struct ColourPlanes {
    GrayImage luma;
    GrayImage blue;
    GrayImage red;
};

// Memory for decoding pictures, of every format alike. The decodes running at once hold at most this
// much between them (a large one waits for its turn), and a picture whose decode alone would need more,
// or that holds more than this many bytes of samples to decode, is refused before decoding.
inline constexpr std::uint64_t MAX_DECODE_BYTES = std::uint64_t{1} << 30;
MemoryBudget& decode_memory_budget();

// "{what} needs N MiB to decode, more than the 1024 MiB allowed".
std::string too_much_memory(const std::string& what, std::uint64_t bytes);

// Throws DecodeError unless 0 < pixels <= MAX_IMAGE_PIXELS.
void check_pixel_limit(std::int64_t pixels);

// "{what}: {strerror(errno)}".
std::string errno_message(const std::string& what);

// A buffer that each pool thread keeps from file to file. Fresh multi-megabyte allocations cost a
// page fault per page and a clearing pass on every file, a measurable share of a JPEG's decode.
class ScratchBuffer {
public:
    // At least `size` bytes, left uninitialised: always written before read.
    unsigned char* get(std::size_t size);
    // An unusually large picture should not pin its memory for the rest of the scan.
    void trim();

private:
    static constexpr std::size_t KEPT_BYTES = std::size_t{64} << 20;
    std::unique_ptr<unsigned char[]> data_;
    std::size_t capacity_ = 0;
};

}  // namespace pairwick
