/*
 * Bounds and messages for the decoders, plus the memory they reuse. A decoder checks the pixel
 * count, reserves from the one shared budget, then takes scratch space and trims it after use.
 */
#include "decoding/decode_support.h"

#include <cerrno>
#include <cstring>

#include "photo_tool_v16.h"

namespace pairwick {

void check_pixel_limit(std::int64_t pixels) {
    if (pixels <= 0) {
        throw DecodeError("image has no pixels");
    }
    if (pixels > MAX_IMAGE_PIXELS) {
        throw DecodeError("image too large: " + std::to_string(pixels) + " pixels, the limit is " +
                          std::to_string(MAX_IMAGE_PIXELS));
    }
}

MemoryBudget& decode_memory_budget() {
    // Built on the first call, thread-safely, then shared by every thread.
    static MemoryBudget budget(MAX_DECODE_BYTES);
    return budget;
}

std::string too_much_memory(const std::string& what, std::uint64_t bytes) {
    constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
    return what + " needs " + std::to_string(bytes / MIB) + " MiB to decode, more than the " +
           std::to_string(MAX_DECODE_BYTES / MIB) + " MiB allowed";
}

std::string errno_message(const std::string& what) {
    // Call before anything else can overwrite errno.
    return what + ": " + std::strerror(errno);
}

unsigned char* ScratchBuffer::get(std::size_t size) {
    if (size > capacity_) {
        // Old contents are not copied, and pointers from earlier calls dangle; plain new[] skips
        // the zeroing make_unique would do.
        data_.reset(new unsigned char[size]);
        capacity_ = size;
    }
    return data_.get();
}

void ScratchBuffer::trim() {
    // Exactly 64 MiB is still kept.
    if (capacity_ > KEPT_BYTES) {
        data_.reset();
        capacity_ = 0;
    }
}

}  // namespace pairwick
