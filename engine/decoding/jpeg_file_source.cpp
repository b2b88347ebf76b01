/*
 * Feeds a libjpeg decompressor from a stdio stream through the callbacks of a jpeg_source_mgr.
 * use_file_source installs them; libjpeg then calls fill_buffer when it runs out of input and
 * skip_bytes to pass over data it does not need. Each callback that needs the stream or the buffer
 * finds it through info->src.
 */
#include "decoding/jpeg_file_source.h"

#include <jerror.h>

namespace pairwick {

namespace {

struct FileSource {
    jpeg_source_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to this
    std::FILE* file;
    JOCTET* buffer;
    bool at_start;
};

FileSource& source_of(j_decompress_ptr info) {
    return *reinterpret_cast<FileSource*>(info->src);
}

void start_source(j_decompress_ptr info) {
    source_of(info).at_start = true;
}

// Does not suspend: it returns TRUE with at least one byte in hand, or leaves through libjpeg's
// error handler.
boolean fill_buffer(j_decompress_ptr info) {
    FileSource& source = source_of(info);
    std::size_t got = std::fread(source.buffer, 1, JPEG_INPUT_BYTES, source.file);
    if (got == 0) {
        if (source.at_start) {
            ERREXIT(info, JERR_INPUT_EMPTY);
        }
        if (std::ferror(source.file) != 0) {
            ERREXIT(info, JERR_FILE_READ);
        }
        // What libjpeg's own sources do at the end of a file: warn, and end the picture there.
        WARNMS(info, JWRN_JPEG_EOF);
        // Each further call at the end of the file supplies these two bytes again, so a skip that
        // runs past the end still finishes.
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        got = 2;
    }
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = got;
    source.at_start = false;
    return TRUE;
}

void skip_bytes(j_decompress_ptr info, long count) {
    jpeg_source_mgr& manager = source_of(info).manager;
    if (count <= 0) {
        return;
    }
    // Skipping 300,000 bytes with 100,000 in hand leaves 200,000; a full refill of 262,144 covers
    // that and 62,144 remain. The loop ends with count no larger than the buffer, so the
    // subtraction below cannot wrap.
    while (count > static_cast<long>(manager.bytes_in_buffer)) {
        count -= static_cast<long>(manager.bytes_in_buffer);
        fill_buffer(info);
    }
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Nothing to release: the stream stays open for the caller, and the buffer belongs to the pool.
void end_source(j_decompress_ptr /*info*/) {}

}  // namespace

void use_file_source(jpeg_decompress_struct& info, std::FILE* file) {
    // A source already set is taken to be a FileSource from an earlier call; one of another kind
    // would be misread by the cast in source_of.
    if (info.src == nullptr) {
        auto* source = static_cast<FileSource*>(
            (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(FileSource)));
        source->buffer = static_cast<JOCTET*>(
            (*info.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, JPEG_INPUT_BYTES));
        source->manager.init_source = start_source;
        source->manager.fill_input_buffer = fill_buffer;
        source->manager.skip_input_data = skip_bytes;
        source->manager.resync_to_restart = jpeg_resync_to_restart;
        source->manager.term_source = end_source;
        info.src = &source->manager;
    }
    FileSource& source = source_of(&info);
    source.file = file;
    // An empty buffer drops what the previous file left and makes libjpeg call fill_buffer before
    // its first byte.
    source.manager.bytes_in_buffer = 0;
    source.manager.next_input_byte = nullptr;
}

}  // namespace pairwick
