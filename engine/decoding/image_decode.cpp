/*
 * Turns a path into decoded pixels for hashing, colour comparison or display. The picture paths go
 * through open_image, which opens the file once and picks its kind from the leading bytes; that
 * same stream or descriptor then goes to libjpeg, the small-picture decoder or libvips. Failures
 * travel as DecodeError and end differently by entry point: hashing lets them out, the colour
 * decode returns nothing, and a thumbnail carries the text in its error field. Videos branch off
 * by media category before a picture decoder is tried.
 */
#include "decoding/image_decode.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/decode_support.h"
#include "decoding/image_kind.h"
#include "decoding/jpeg_decode.h"
#include "decoding/media_category.h"
#include "decoding/orientation.h"
#include "decoding/regular_file.h"
#include "decoding/small_picture_decode.h"
#include "decoding/video_display.h"
#include "decoding/vips_decode.h"
#include "photo_tool_v16.h"

namespace pairwick {

namespace {

// No picture file of any allowed kind is shorter than this (a JPEG's start and end markers alone are 4).
constexpr std::size_t MIN_IMAGE_BYTES = 4;

struct FileCloser {
    // unique_ptr calls its deleter only for a non-null pointer, so fclose never gets null here.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The first bytes, read without moving the file's position.
std::vector<unsigned char> read_head(std::FILE* file, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    // decode_jpeg reads from the stream's current position, so sniffing must leave the offset at
    // the start.
    const ssize_t got = ::pread(fileno(file), bytes.data(), count, 0);
    if (got < 0) {
        throw DecodeError(errno_message("cannot read file"));
    }
    // A short file yields fewer bytes than asked; the shrunken size is how open_image tells an
    // empty or too short file.
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

}  // namespace

namespace {

struct OpenedImage {
    std::unique_ptr<std::FILE, FileCloser> file;
    ImageKind kind = ImageKind::unknown;
};

// A regular file, opened, and its kind by its first bytes. Throws DecodeError.
OpenedImage open_image(const std::string& path) {
    std::string problem;
    const int fd = detail::open_regular_file(path, problem);
    if (fd < 0) {
        throw DecodeError(problem);
    }
    // The descriptor is close-on-exec already; the stream takes it over and closes it.
    OpenedImage opened{std::unique_ptr<std::FILE, FileCloser>(::fdopen(fd, "rb")), ImageKind::unknown};
    if (!opened.file) {
        // The message is built before close, which may overwrite errno. A failed fdopen does not
        // take the descriptor over, so it is still ours to close.
        const std::string message = errno_message("cannot open file");
        ::close(fd);
        throw DecodeError(message);
    }
    const std::vector<unsigned char> head = read_head(opened.file.get(), SNIFF_BYTES);
    if (head.empty()) {
        throw DecodeError("empty file");
    }
    // Without this, a file of just FF D8 FF would pass as a JPEG.
    if (head.size() < MIN_IMAGE_BYTES) {
        throw DecodeError("file too short to be a picture");
    }
    opened.kind = sniff_image_kind(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
    if (opened.kind == ImageKind::unknown) {
        throw DecodeError("unsupported image format");
    }
    return opened;
}

}  // namespace

namespace {

DecodedImage decode_by_kind(const std::string& path, const OpenedImage& opened) {
    if (opened.kind == ImageKind::jpeg) {
        // Nothing comes back for a CMYK or YCCK JPEG with a colour profile, which goes on to the
        // decoders below. A damaged JPEG throws instead, so it is not retried there.
        if (std::optional<DecodedImage> decoded = decode_jpeg(opened.file.get())) {
            return std::move(*decoded);
        }
    }
    // A small PNG or WebP costs libvips more in per-file set-up than in decoding.
    if (std::optional<DecodedImage> decoded = decode_small_picture(fileno(opened.file.get()), opened.kind)) {
        return std::move(*decoded);
    }
    return decode_with_vips(path, opened.kind, fileno(opened.file.get()));
}

DecodedImage decode_as_stored(const std::string& path) {
    const OpenedImage opened = open_image(path);
    DecodedImage decoded = decode_by_kind(path, opened);
    // Shifted by one so that 0 is never stored here: jpeg gives 1, bmp gives 7. open_image has
    // already refused unknown.
    decoded.format = static_cast<std::uint8_t>(static_cast<int>(opened.kind) + 1);
    return decoded;
}

}  // namespace

DecodedImage decode_for_hashing(const std::string& path) {
    DecodedImage decoded = decode_as_stored(path);
    // The pixels are turned first, then the tag becomes 1 (upright) so nobody turns them twice,
    // and the detail print is taken from the upright picture.
    decoded.gray = oriented(decoded.gray, decoded.orientation);
    decoded.orientation = 1;
    decoded.detail = make_detail_print(decoded.gray);
    return decoded;
}

namespace {

// Relies on the caller having checked that rgb holds three values per pixel. Grey gives 128 in
// both colour planes; pure red (255, 0, 0) gives luma 76.2, blue 85.0 and red 255.5, since nothing
// is clamped.
ColourPlanes planes_of(const ColourImage& image) {
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    ColourPlanes planes;
    for (GrayImage* plane : {&planes.luma, &planes.blue, &planes.red}) {
        *plane = GrayImage{image.width, image.height, std::vector<float>(pixels)};
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        const float r = image.rgb[3 * i];
        const float g = image.rgb[3 * i + 1];
        const float b = image.rgb[3 * i + 2];
        planes.luma.pixels[i] = 0.299F * r + 0.587F * g + 0.114F * b;
        planes.blue.pixels[i] = 128.0F - 0.168736F * r - 0.331264F * g + 0.5F * b;
        planes.red.pixels[i] = 128.0F + 0.5F * r - 0.418688F * g - 0.081312F * b;
    }
    return planes;
}

}  // namespace

std::optional<ColourPlanes> decode_in_colour(const std::string& path, int box, ColourDecode how) {
    try {
        const OpenedImage opened = open_image(path);
        if (opened.kind == ImageKind::jpeg && how == ColourDecode::jpeg_scaled) {
            if (std::optional<ColourPlanes> planes = decode_jpeg_in_colour(opened.file.get(), box)) {
                return planes;
            }
            // The header has been read by the time a CMYK file is declined, so the stream goes
            // back to its start before libvips gets the descriptor.
            std::rewind(opened.file.get());
        }
        const Thumbnail thumbnail = colour_thumbnail_with_vips(path, opened.kind, fileno(opened.file.get()), box);
        const ColourImage& image = thumbnail.image;
        // The signs are tested before the casts, where a negative size would wrap to a huge one.
        if (!thumbnail.error.empty() || image.width <= 0 || image.height <= 0 ||
            image.rgb.size() !=
                3 * static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
            return std::nullopt;
        }
        return planes_of(image);
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

Thumbnail make_thumbnail(const Path& path, int box) {
    // Must come before open_image: an MP4 also has "ftyp" at byte 4 and would be sniffed as HEIF.
    if (media_category(path) == MediaCategory::videos) {
        return video_thumbnail(path, box);
    }
    Thumbnail thumbnail;
    try {
        const OpenedImage opened = open_image(path);
        thumbnail = colour_thumbnail_with_vips(path, opened.kind, fileno(opened.file.get()), box);
    } catch (const DecodeError& error) {
        thumbnail.error = error.what();
    } catch (const std::bad_alloc&) {
        thumbnail.error = "out of memory";
    }
    return thumbnail;
}

Thumbnail make_frame_grid(const Path& path, int box) {
    if (media_category(path) == MediaCategory::videos) {
        return video_frame_grid(path, box);
    }
    return make_thumbnail(path, box);
}

}  // namespace pairwick
