#include "decoding/small_picture_decode.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decoding/orientation.h"

namespace pairwick {

namespace {

// The gray copy of 8-bit pixels of `bands` samples each (gray, gray and alpha, RGB, or RGB and alpha),
// worked out as libvips's path does: gray spread to three bands, alpha flattened on white in
// floating point and truncated, then Rec.601 weights summed in double and stored as float.
DecodedImage gray_of_samples(const std::uint8_t* samples, int width, int height, int bands) {
    const std::size_t count = static_cast<std::size_t>(width) * height;
    DecodedImage image;
    image.pixels = std::int64_t{width} * height;
    image.gray = GrayImage{width, height, std::vector<float>(count)};
    const bool alpha = bands == 2 || bands == 4;
    const int colours = alpha ? bands - 1 : bands;
    for (std::size_t i = 0; i < count; ++i, samples += bands) {
        std::array<double, 3> rgb{};
        for (int c = 0; c < 3; ++c) {
            rgb[static_cast<std::size_t>(c)] = samples[colours == 1 ? 0 : c];
        }
        if (alpha) {
            const double a = samples[bands - 1];
            for (double& value : rgb) {
                value = static_cast<std::uint8_t>((value * a + 255.0 * (255.0 - a)) / 255.0);
            }
        }
        image.gray.pixels[i] = static_cast<float>(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]);
    }
    return image;
}

// An Exif block as WebP and PNG keep it, a bare TIFF structure, or with the header a JPEG gives it.
ExifFacts exif_of_block(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t HEADER[] = {'E', 'x', 'i', 'f', 0, 0};
    if (size >= sizeof HEADER && std::memcmp(data, HEADER, sizeof HEADER) == 0) {
        return read_exif(data, size);
    }
    std::vector<std::uint8_t> block(HEADER, HEADER + sizeof HEADER);
    block.insert(block.end(), data, data + size);
    return read_exif(block.data(), block.size());
}

ExifFacts webp_exif(const std::vector<std::uint8_t>& bytes) {
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (demuxer == nullptr) {
        return {};
    }
    ExifFacts facts;
    WebPChunkIterator chunk{};
    if (WebPDemuxGetChunk(demuxer, "EXIF", 1, &chunk) != 0) {
        facts = exif_of_block(chunk.chunk.bytes, chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demuxer);
    return facts;
}

void take_exif(DecodedImage& image, const ExifFacts& facts) {
    image.orientation = facts.orientation;
    image.camera = facts.camera;
}

// The whole file, when it is small enough for this path.
bool read_small_file(int fd, std::vector<std::uint8_t>& bytes) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size <= 0 || status.st_size > MAX_SMALL_PICTURE_BYTES) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<DecodedImage> decode_small_webp(const std::vector<std::uint8_t>& bytes) {
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK || features.has_animation != 0 ||
        features.width <= 0 || features.height <= 0 || features.width > HASH_BOX || features.height > HASH_BOX) {
        return std::nullopt;
    }
    const int bands = features.has_alpha != 0 ? 4 : 3;
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(features.width) * features.height * bands);
    const int stride = features.width * bands;
    const auto* decoded =
        features.has_alpha != 0
            ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), samples.data(), samples.size(), stride)
            : WebPDecodeRGBInto(bytes.data(), bytes.size(), samples.data(), samples.size(), stride);
    if (decoded == nullptr) {
        return std::nullopt;
    }
    DecodedImage image = gray_of_samples(samples.data(), features.width, features.height, bands);
    take_exif(image, webp_exif(bytes));
    return image;
}

// libpng reads from the file's bytes in memory.
struct MemoryInput {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
    auto& input = *static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (count > input.bytes->size() - input.at) {
        png_error(png, "file ends early");
    }
    std::memcpy(out, input.bytes->data() + input.at, count);
    input.at += count;
}

// libpng's own handlers print to standard error; a failure here only hands the file to libvips. So does
// a warning (a damaged ancillary chunk, data after the picture): libvips then takes the file as strictly
// as it takes every other.
void note_warning(png_structp png, png_const_charp /*message*/) {
    *static_cast<bool*>(png_get_error_ptr(png)) = true;
}
[[noreturn]] void quiet_error(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

// What the PNG decode needs across libpng's longjmp: plain data only.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemoryInput input{};
    int width = 0;
    int height = 0;
    int bands = 0;
    bool taken = false;
    bool warned = false;
    ExifFacts exif;
};

// Reads the header and, when the picture is one this path takes, its samples into `samples`. False
// when libpng failed (its error leaves by longjmp to here); `decode.taken` says whether it was taken.
bool read_png(PngDecode& decode, std::vector<std::uint8_t>& samples, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(decode.png)) != 0) {
        return false;
    }
    png_set_read_fn(decode.png, &decode.input, read_from_memory);
    png_read_info(decode.png, decode.info);
    const png_uint_32 width = png_get_image_width(decode.png, decode.info);
    const png_uint_32 height = png_get_image_height(decode.png, decode.info);
    if (width == 0 || height == 0 || width > HASH_BOX || height > HASH_BOX ||
        png_get_bit_depth(decode.png, decode.info) > 8 ||
        png_get_valid(decode.png, decode.info, PNG_INFO_iCCP) != 0) {
        return true;
    }
    // As libvips's reader: palettes to RGB, transparency to alpha, gray of 1, 2 or 4 bits to 8.
    png_set_expand(decode.png);
    png_set_interlace_handling(decode.png);
    png_read_update_info(decode.png, decode.info);
    decode.width = static_cast<int>(width);
    decode.height = static_cast<int>(height);
    decode.bands = png_get_channels(decode.png, decode.info);
    if (png_get_bit_depth(decode.png, decode.info) != 8 || decode.bands < 1 || decode.bands > 4) {
        return true;
    }
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(decode.bands);
    samples.resize(row_bytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = samples.data() + row_bytes * y;
    }
    png_read_image(decode.png, rows.data());
    // With the chunks after the picture, where Exif may also stand.
    png_read_end(decode.png, decode.info);
    png_uint_32 exif_size = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(decode.png, decode.info, &exif_size, &exif) != 0 && exif != nullptr) {
        decode.exif = exif_of_block(exif, exif_size);
    }
    decode.taken = true;
    return true;
}

std::optional<DecodedImage> decode_small_png(const std::vector<std::uint8_t>& bytes) {
    PngDecode decode;
    decode.input = {&bytes, 0};
    decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode.warned, quiet_error, note_warning);
    if (decode.png == nullptr) {
        return std::nullopt;
    }
    decode.info = png_create_info_struct(decode.png);
    std::vector<std::uint8_t> samples;
    std::vector<png_bytep> rows;
    const bool read = decode.info != nullptr && read_png(decode, samples, rows);
    png_destroy_read_struct(&decode.png, &decode.info, nullptr);
    if (!read || !decode.taken || decode.warned) {
        return std::nullopt;
    }
    DecodedImage image = gray_of_samples(samples.data(), decode.width, decode.height, decode.bands);
    take_exif(image, decode.exif);
    return image;
}

}  // namespace

std::optional<DecodedImage> decode_small_picture(int fd, ImageKind kind) {
    if (kind != ImageKind::png && kind != ImageKind::webp) {
        return std::nullopt;
    }
    thread_local std::vector<std::uint8_t> bytes;
    if (!read_small_file(fd, bytes)) {
        return std::nullopt;
    }
    return kind == ImageKind::png ? decode_small_png(bytes) : decode_small_webp(bytes);
}

}  // namespace pairwick
