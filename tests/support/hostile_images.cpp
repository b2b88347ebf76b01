/*
 * Writes image files that are small for what they declare: a HEIF grid repeating one tile, a
 * one-pixel WebP frame on a chosen canvas, a TIFF of many one-pixel pages and a PNG of compressed
 * zeros. The HEIF, WebP and PNG writers assemble the whole file in memory and pass it to
 * write_bytes(), while libtiff writes its pages to disk itself. The HEIF and PNG writers share the
 * big-endian helpers, since both formats store numbers high byte first. The functions keep no
 * state between calls, and failures they detect are thrown as std::runtime_error.
 */
#include "hostile_images.h"

#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <vector>

namespace pairwick::hostile {

namespace {

void write_bytes(const std::string& file, const std::string& bytes) {
    // Binary mode matters on Windows, where text mode would turn each newline byte into two. The
    // PNG signature alone contains two of them.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file);
    }
}

// ---- big-endian fields and ISO base media boxes ----

void put16(std::string& out, std::uint32_t value) {
    // High byte first: 0x1234 is written as 0x12, 0x34. Bits above the lowest 16 are dropped, so
    // callers have to keep counts and IDs within 65,535.
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

std::uint32_t get32(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size()) {
        throw std::runtime_error("HEIF box ends early");
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Reads a field of `size` bytes and moves `at` past it. A size of 0 returns 0 and moves nothing,
// which is how absent fields of an item location are handled. The result holds 32 bits, so of a
// longer field only the last four bytes remain. Running past the end throws through at().
std::uint32_t get_sized(std::string_view bytes, std::size_t& at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at++));
    }
    return value;
}

// The size field counts its own four bytes and the four of the type, so an empty body gives 8.
// `type` has to be exactly four characters, as its length is not written anywhere.
std::string box(std::string_view type, const std::string& body) {
    std::string out;
    put32(out, static_cast<std::uint32_t>(8 + body.size()));
    out += type;
    return out + body;
}

// A full box starts its body with one byte of version and three of flags. Version 2 with flag 1
// becomes 0x02000001.
std::string full_box(std::string_view type, int version, std::uint32_t flags, const std::string& body) {
    std::string head;
    put32(head, (static_cast<std::uint32_t>(version) << 24) | flags);
    return box(type, head + body);
}

// The body of the first box of `type` among the boxes of `bytes` (not looking inside them).
std::string_view find_box(std::string_view bytes, std::string_view type) {
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const std::uint32_t size = get32(bytes, at);
        // A size below 8 cannot cover the header: 0 would keep the loop in place and other small
        // values would make size - 8 wrap around. The special sizes 0 (to the end of the file) and
        // 1 (64-bit size) therefore also end the search with the error below.
        if (size < 8 || at + size > bytes.size()) {
            break;
        }
        if (bytes.substr(at + 4, 4) == type) {
            // The result is a view into `bytes`, so the caller must keep the underlying string
            // alive.
            return bytes.substr(at + 8, size - 8);
        }
        at += size;
    }
    throw std::runtime_error("HEIF has no " + std::string(type) + " box");
}

// ---- one HEVC tile, encoded by libheif ----

void check(heif_error error) {
    if (error.code != heif_error_Ok) {
        throw std::runtime_error(std::string("libheif: ") + error.message);
    }
}

// What the grid writer takes from a file made by libheif. The property box keeps its header so it
// can be pasted into a new ipco box, while the picture is bare data for the media data box.
struct EncodedTile {
    std::string hvcc_box;  // the whole hvcC property box
    std::string data;      // the item's coded picture
};

// Write callback for libheif. `userdata` is the string given to heif_context_write(), and
// appending means the file may arrive in one piece or several.
heif_error append_to_string(heif_context* /*context*/, const void* data, size_t size, void* userdata) {
    static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Encodes a square gradient and returns the complete HEIC file as bytes. It needs a libheif with
// an HEVC encoder; otherwise check() throws when the encoder is requested.
std::string encode_single_heic(int side) {
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              &heif_context_free);
    heif_image* raw_image = nullptr;
    check(heif_image_create(side, side, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw_image));
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(raw_image, &heif_image_release);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, side, side, 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < side; ++y) {
        // x counts bytes, so x / 3 is the pixel column and the three channels get the same value,
        // a grey gradient. With side 64 the last pixel is (63 + 63) * 255 / 128 = 251, so the
        // result fits a byte. Rows start at multiples of the stride, which may be larger than side
        // * 3.
        for (int x = 0; x < side * 3; ++x) {
            plane[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>((x / 3 + y) * 255 / (2 * side));
        }
    }
    heif_encoder* raw_encoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &raw_encoder));
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(raw_encoder,
                                                                                 &heif_encoder_release);
    check(heif_encoder_set_lossy_quality(encoder.get(), 50));
    check(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr));
    std::string file;
    heif_writer writer{1, append_to_string};
    check(heif_context_write(context.get(), &writer, &file));
    return file;
}

// The coded picture of the file's first item that is stored in the file itself, by its item location.
std::string first_item_data(std::string_view file, std::string_view iloc) {
    std::size_t at = 0;
    const auto version = static_cast<int>(get_sized(iloc, at, 1));
    at += 3;  // flags
    // Four 4-bit field widths packed together. 0x4400 means 4-byte offsets, 4-byte lengths, no
    // base offset and no index.
    const std::uint32_t sizes = get_sized(iloc, at, 2);
    const int offset_size = static_cast<int>((sizes >> 12) & 0xF);
    const int length_size = static_cast<int>((sizes >> 8) & 0xF);
    const int base_offset_size = static_cast<int>((sizes >> 4) & 0xF);
    const int index_size = version >= 1 ? static_cast<int>(sizes & 0xF) : 0;
    const std::uint32_t items = get_sized(iloc, at, version < 2 ? 2 : 4);
    for (std::uint32_t item = 0; item < items; ++item) {
        get_sized(iloc, at, version < 2 ? 2 : 4);  // item ID
        // Method 0 means that offsets count from the start of the file. The field exists only from
        // version 1 on, and older boxes imply 0.
        const std::uint32_t method = version >= 1 ? get_sized(iloc, at, 2) & 0xF : 0;
        get_sized(iloc, at, 2);  // data reference index
        const std::uint32_t base = get_sized(iloc, at, base_offset_size);
        const std::uint32_t extents = get_sized(iloc, at, 2);
        std::string data;
        for (std::uint32_t extent = 0; extent < extents; ++extent) {
            get_sized(iloc, at, index_size);
            const std::uint32_t offset = get_sized(iloc, at, offset_size);
            const std::uint32_t length = get_sized(iloc, at, length_size);
            // Extents of items stored in another way are still read, though not copied, so that
            // `at` stays in step for the items that follow.
            if (method == 0) {
                data += file.substr(base + offset, length);
            }
        }
        if (method == 0 && !data.empty()) {
            return data;
        }
    }
    throw std::runtime_error("HEIF item data not found");
}

EncodedTile encode_tile(int side) {
    const std::string file = encode_single_heic(side);
    const std::string_view whole(file);
    // Unlike iprp and ipco, meta is a full box: its children start after four bytes of version and
    // flags, and find_box() would misread those as a size.
    const std::string_view meta = find_box(whole, "meta").substr(4);  // past the full box's version
    const std::string_view ipco = find_box(find_box(meta, "iprp"), "ipco");
    const std::string_view hvcc = find_box(ipco, "hvcC");
    // find_box() returns a view into `whole`, so the pointer difference is the body's offset in
    // the file. Going back 8 bytes includes the box header.
    const auto hvcc_start = static_cast<std::size_t>(hvcc.data() - whole.data()) - 8;
    // Both parts are copied into strings here, because the views end with the local `file`.
    return {std::string(whole.substr(hvcc_start, hvcc.size() + 8)),
            first_item_data(whole, find_box(meta, "iloc"))};
}

std::string ispe(std::uint32_t width, std::uint32_t height) {
    std::string body;
    put32(body, width);
    put32(body, height);
    return full_box("ispe", 0, 0, body);
}

// Version 2 of this box has a 16-bit ID and a four-character item type. Flag 1 marks the item as
// hidden, which is used for the tile so that only the grid counts as a picture.
std::string infe(std::uint16_t id, std::string_view type, bool hidden) {
    std::string body;
    put16(body, id);
    put16(body, 0);  // protection index
    body += type;
    body += '\0';  // name
    return full_box("infe", 2, hidden ? 1 : 0, body);
}

}  // namespace

// Writes a grid picture whose cells all refer to one coded tile. The tile's data is stored once
// and each further cell costs two bytes of reference, so 256 x 255 cells need only 130,560 bytes
// of references.
void write_heif_grid_of_one_tile(const std::string& file, int columns, int rows, int tile) {
    // Rows and columns are stored minus one in a single byte, hence 256 at most. The cell count
    // goes into a 16-bit field, so 256 x 256 = 65,536 is just too many.
    if (columns < 1 || columns > 256 || rows < 1 || rows > 256 || columns * rows > 65535) {
        throw std::runtime_error("a grid has 1 to 256 rows and columns, at most 65,535 cells");
    }
    const EncodedTile coded = encode_tile(tile);
    constexpr std::uint16_t TILE_ID = 1;
    constexpr std::uint16_t GRID_ID = 2;
    const auto width = static_cast<std::uint32_t>(columns * tile);
    const auto height = static_cast<std::uint32_t>(rows * tile);
    // One flag covers both sides. 256 columns of 256-pixel tiles are 65,536 wide, one more than 16
    // bits hold, so the height is then written with 32 bits too.
    const bool wide = width > 0xFFFF || height > 0xFFFF;
    std::string grid;
    grid += '\0';                             // version
    grid += static_cast<char>(wide ? 1 : 0);  // 32-bit sizes when needed
    grid += static_cast<char>(rows - 1);      // rows minus one
    grid += static_cast<char>(columns - 1);   // columns minus one
    for (const std::uint32_t side : {width, height}) {
        if (wide) {
            put32(grid, side);
        } else {
            put16(grid, side);
        }
    }

    std::string ftyp = "heic";
    put32(ftyp, 0);
    ftyp += "mif1heic";
    ftyp = box("ftyp", ftyp);

    std::string hdlr;
    put32(hdlr, 0);
    hdlr += "pict";
    hdlr += std::string(12, '\0');
    hdlr += '\0';
    std::string pitm;
    put16(pitm, GRID_ID);
    std::string iinf;
    put16(iinf, 2);
    iinf += infe(TILE_ID, "hvc1", true) + infe(GRID_ID, "grid", false);
    std::string dimg;
    put16(dimg, GRID_ID);
    put16(dimg, static_cast<std::uint32_t>(columns * rows));
    // The references are listed cell by cell, and here each one names the same tile.
    for (int cell = 0; cell < columns * rows; ++cell) {
        put16(dimg, TILE_ID);
    }
    const std::string iref = full_box("iref", 0, 0, box("dimg", dimg));
    std::string ipma;
    put32(ipma, 2);
    put16(ipma, TILE_ID);
    ipma += '\x02';
    ipma += '\x81';  // essential: hvcC
    ipma += '\x02';  // ispe of the tile
    put16(ipma, GRID_ID);
    ipma += '\x01';
    ipma += '\x03';  // ispe of the grid
    // The order inside ipco matters, because ipma refers to properties by position counted from 1:
    // hvcC is 1, the tile's size 2 and the grid's size 3. In 0x81 the top bit means essential and
    // the rest is position 1.
    const std::string iprp =
        box("iprp",
            box("ipco", coded.hvcc_box + ispe(static_cast<std::uint32_t>(tile), static_cast<std::uint32_t>(tile)) +
                            ispe(width, height)) +
                full_box("ipma", 0, 0, ipma));

    // The item locations point into the media data box after the meta box, whose size does not depend
    // on their values.
    auto meta_with = [&](std::uint32_t data_start) {
        std::string iloc;
        put16(iloc, 0x4400);  // 4-byte offsets and lengths, no base offset
        put16(iloc, 2);
        // The media data holds the coded tile followed directly by the grid description, so the
        // grid's offset is the tile's plus the tile's length.
        for (const auto& [id, offset, length] :
             {std::tuple{TILE_ID, data_start, coded.data.size()},
              std::tuple{GRID_ID, data_start + static_cast<std::uint32_t>(coded.data.size()), grid.size()}}) {
            put16(iloc, id);
            put16(iloc, 0);  // data reference: this file
            put16(iloc, 1);  // one extent
            put32(iloc, offset);
            put32(iloc, static_cast<std::uint32_t>(length));
        }
        return full_box("meta", 0, 0,
                        full_box("hdlr", 0, 0, hdlr) + full_box("pitm", 0, 0, pitm) +
                            full_box("iinf", 0, 0, iinf) + iref + full_box("iloc", 0, 0, iloc) + iprp);
    };
    // A first pass with offset 0 only measures the box. Offsets are written with a fixed four
    // bytes, so the second pass has the same length.
    const std::size_t meta_size = meta_with(0).size();
    // The 8 skips the header of the media data box. The ftyp box takes 24 bytes, so a meta box of
    // 500 would put the data at 24 + 500 + 8 = 532.
    const auto data_start = static_cast<std::uint32_t>(ftyp.size() + meta_size + 8);
    write_bytes(file, ftyp + meta_with(data_start) + box("mdat", coded.data + grid));
}

// Encodes a single pixel without loss and declares a canvas of canvas x canvas around it, so the
// file's size hardly depends on the dimensions it announces.
void write_animated_webp(const std::string& file, int canvas) {
    const std::uint8_t pixel[4] = {200, 100, 50, 255};
    std::uint8_t* frame_bytes = nullptr;
    const std::size_t frame_size = WebPEncodeLosslessRGBA(pixel, 1, 1, 4, &frame_bytes);
    const std::unique_ptr<std::uint8_t, decltype(&WebPFree)> frame_owner(frame_bytes, &WebPFree);
    if (frame_size == 0) {
        throw std::runtime_error("cannot encode a WebP frame");
    }
    const std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxNew(), &WebPMuxDelete);
    WebPMuxFrameInfo frame{};
    frame.bitstream = {frame_bytes, frame_size};
    frame.id = WEBP_CHUNK_ANMF;
    frame.duration = 100;
    frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
    frame.blend_method = WEBP_MUX_NO_BLEND;
    WebPMuxAnimParams animation{0xFFFFFFFF, 0};
    WebPData assembled{};
    // The calls run in order and stop at the first failure. The 1 passed to WebPMuxPushFrame()
    // makes the mux copy the frame's bytes.
    if (WebPMuxPushFrame(mux.get(), &frame, 1) != WEBP_MUX_OK ||
        WebPMuxSetAnimationParams(mux.get(), &animation) != WEBP_MUX_OK ||
        WebPMuxSetCanvasSize(mux.get(), canvas, canvas) != WEBP_MUX_OK ||
        WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        throw std::runtime_error("cannot assemble the animated WebP");
    }
    // Copied before the library's buffer is released, and released before writing, so a failed
    // write does not leak it.
    const std::string bytes(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    write_bytes(file, bytes);
}

void write_tiff_of_pages(const std::string& file, int pages) {
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(file.c_str(), "w"), &TIFFClose);
    if (!tiff) {
        throw std::runtime_error("cannot write " + file);
    }
    std::uint8_t pixel = 128;
    for (int page = 0; page < pages; ++page) {
        // TIFFWriteDirectory() ends a page and starts an empty one, so the tags have to be set
        // again for each page.
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, 1);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, 1);
        if (TIFFWriteScanline(tiff.get(), &pixel, 0, 0) < 0 || TIFFWriteDirectory(tiff.get()) == 0) {
            throw std::runtime_error("cannot write page " + std::to_string(page) + " of " + file);
        }
    }
}

namespace {

// Raw deflate of `bytes` zero bytes, ending with a full flush: nothing after it refers back into it,
// so copies of it follow one another in one stream.
std::string deflated_zeros(std::size_t bytes) {
    z_stream stream{};
    // Negative window bits ask for raw deflate without zlib's header and checksum. Pieces can then
    // be joined behind the one header that write_png_of_zeros() writes.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("cannot start zlib");
    }
    std::vector<unsigned char> input(bytes, 0);
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes)) + 64, '\0');
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(bytes);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FULL_FLUSH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    // Z_OK is the expected result and not Z_STREAM_END, because the stream is flushed but not
    // finished. That leaves the final-block mark unset, so more data can follow.
    if (result != Z_OK || stream.avail_in != 0) {
        throw std::runtime_error("cannot compress");
    }
    return out;
}

std::string png_chunk(std::string_view type, const std::string& data) {
    std::string chunk;
    put32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk += type;
    chunk += data;
    // The checksum covers the type and the data but not the length, so it starts four bytes in.
    // For the empty IEND chunk it covers just the type.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    put32(chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

}  // namespace

void write_png_of_zeros(const std::string& file, int width, int height, int channels, int bit_depth) {
    static constexpr unsigned char COLOUR_TYPES[] = {0, 4, 2, 6};  // gray, gray+alpha, RGB, RGBA
    if (channels < 1 || channels > 4 || (bit_depth != 8 && bit_depth != 16) || width < 1 || height < 1) {
        throw std::runtime_error("a PNG of zeros has 1 to 4 channels of 8 or 16 bits");
    }
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header += static_cast<char>(bit_depth);
    header += static_cast<char>(COLOUR_TYPES[channels - 1]);
    header += std::string(3, '\0');  // deflate, adaptive filtering, not interlaced

    // Every row is its filter byte (none) and zeros, so the data is zeros throughout.
    const std::size_t row =
        1 + static_cast<std::size_t>(width) * static_cast<std::size_t>(channels * bit_depth / 8);
    // Aims at blocks of up to 1 MiB made of whole rows. An RGB row of 1000 pixels at 8 bits takes
    // 3001 bytes, so 349 rows fit. A row longer than 1 MiB gets a block of its own.
    const std::size_t rows_a_block = std::max<std::size_t>(1, (std::size_t{1} << 20) / row);
    const auto all_rows = static_cast<std::size_t>(height);
    const std::string block = deflated_zeros(rows_a_block * row);
    std::string data = "\x78\x01";  // zlib header
    // The block is compressed once and appended as often as it fits. At 1000 rows and 349 a block
    // it goes in twice, and the remaining 302 rows are compressed separately below.
    for (std::size_t done = 0; done + rows_a_block <= all_rows; done += rows_a_block) {
        data += block;
    }
    if (all_rows % rows_a_block != 0) {
        data += deflated_zeros((all_rows % rows_a_block) * row);
    }
    // The length is given because the second byte is zero, where a plain literal would end.
    data += std::string("\x03\x00", 2);  // an empty final block
    // Adler-32 of n zero bytes: the sum stays 1, and the sum of sums is n.
    const std::uint64_t total = static_cast<std::uint64_t>(row) * all_rows;
    put32(data, static_cast<std::uint32_t>(((total % 65521) << 16) | 1));

    write_bytes(file, std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", data) +
                          png_chunk("IEND", ""));
}

}  // namespace pairwick::hostile
