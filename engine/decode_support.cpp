/*
 * Shared decoding helpers: a pixel-count check that throws, error text from errno, and a scratch
 * buffer that grows on demand until trim() drops an oversized block.
 */
#include "decode_support.h"

#include <cerrno>
#include <cstring>

#include "image_decode.h"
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

std::string errno_message(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

unsigned char* ScratchBuffer::get(std::size_t size) {
    if (size > capacity_) {
        // Growing discards the old contents and invalidates earlier pointers. The capacity changes
        // only after the allocation succeeds.
        data_.reset(new unsigned char[size]);
        capacity_ = size;
    }
    return data_.get();
}

void ScratchBuffer::trim() {
    if (capacity_ > KEPT_BYTES) {
        data_.reset();
        capacity_ = 0;
    }
}

}  // namespace pairwick
