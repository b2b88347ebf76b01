#include "decoding/decode_limits.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/decode.h>

#include <array>
#include <cstdarg>
#include <memory>

#include "decoding/decode_support.h"
#include "decoding/heif_grid.h"
#include "decoding/vips_decode.h"

namespace pairwick {

namespace {

const char* kind_label(ImageKind kind) {
    switch (kind) {
        case ImageKind::jpeg:
            return "JPEG";
        case ImageKind::png:
            return "PNG";
        case ImageKind::webp:
            return "WebP";
        case ImageKind::tiff:
            return "TIFF";
        case ImageKind::heif:
            return "HEIF";
        case ImageKind::gif:
            return "GIF";
        case ImageKind::bmp:
            return "BMP";
        case ImageKind::unknown:
            break;
    }
    return "image";
}

// libtiff's process-wide message handlers are libvips's, which write into its one error buffer; this
// look at the file keeps its messages to itself and leaves it to libvips to say what is wrong.
int ignore_tiff_message(TIFF* /*tiff*/, void* /*data*/, const char* /*module*/, const char* /*format*/,
                        va_list /*args*/) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct TiffOptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

FileLayout tiff_layout(const std::string& path) {
    const std::unique_ptr<TIFFOpenOptions, TiffOptionsFreer> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ignore_tiff_message, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore_tiff_message, nullptr);
    // "m": read the file rather than map it; another program may be changing it.
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpenExt(path.c_str(), "rm", options.get()));
    if (!tiff) {
        return {};
    }
    // Reaching the directory after the last one allowed walks no further than that, however many
    // pages the file has.
    if (TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(MAX_TIFF_PAGES)) != 0) {
        throw DecodeError("TIFF has more than " + std::to_string(MAX_TIFF_PAGES) + " pages");
    }
    if (TIFFSetDirectory(tiff.get(), 0) == 0) {
        return {};
    }
    FileLayout layout;
    layout.buffer_bytes = TIFFIsTiled(tiff.get()) != 0 ? TIFFTileSize64(tiff.get()) : TIFFStripSize64(tiff.get());
    return layout;
}

bool is_animated_webp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;  // libvips will say why
    }
    std::array<std::uint8_t, 64> head{};
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    WebPBitstreamFeatures features{};
    return got > 0 && WebPGetFeatures(head.data(), static_cast<std::size_t>(got), &features) == VP8_STATUS_OK &&
           features.has_animation != 0;
}

FileLayout heif_layout(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};  // libvips will say why
    }
    std::string start(detail::HEIF_BOXES_READ_BYTES, '\0');
    const ssize_t got = ::pread(fd, start.data(), start.size(), 0);
    ::close(fd);
    FileLayout layout;
    if (got > 0) {
        start.resize(static_cast<std::size_t>(got));
        if (const std::optional<detail::HeifGridCells> grid = detail::heif_grid_cells(start)) {
            layout.grid_cells = grid->cells;
            layout.grid_tiles = grid->distinct_tiles;
        }
    }
    return layout;
}

bool header_says_interlaced(const vips::VImage& header) {
    return header.get_typeof("interlaced") != 0 && header.get_int("interlaced") != 0;
}

}  // namespace

FileLayout check_before_header(const std::string& path, ImageKind kind) {
    if (kind == ImageKind::tiff) {
        return tiff_layout(path);
    }
    if (kind == ImageKind::webp) {
        return {0, is_animated_webp(path)};
    }
    if (kind == ImageKind::heif) {
        return heif_layout(path);
    }
    return {};
}

std::uint64_t decode_memory_of(const vips::VImage& header, ImageKind kind, const FileLayout& layout) {
    const auto pixels = static_cast<std::uint64_t>(header.width()) * static_cast<std::uint64_t>(header.height());
    const bool animation = kind == ImageKind::gif || (kind == ImageKind::webp && layout.animated);
    if (animation && pixels > static_cast<std::uint64_t>(MAX_ANIMATION_CANVAS_PIXELS)) {
        throw DecodeError(std::string(kind == ImageKind::gif ? "GIF" : "WebP animation") +
                          " canvas too large: " + std::to_string(pixels) + " pixels, the limit is " +
                          std::to_string(MAX_ANIMATION_CANVAS_PIXELS));
    }
    // Every sample is decoded once even when the picture is shrunk as it is read: this bounds the work.
    const std::uint64_t samples =
        pixels * static_cast<std::uint64_t>(header.bands()) * vips_format_sizeof(header.format());
    if (samples > MAX_DECODE_BYTES) {
        throw DecodeError(too_much_memory(kind_label(kind), samples));
    }
    std::uint64_t memory = 0;
    switch (kind) {
        case ImageKind::heif:
            memory = pixels * HEIF_DECODE_BYTES_PER_PIXEL;
            break;
        case ImageKind::gif:
            memory = pixels * 4;
            break;
        case ImageKind::webp:
            memory = layout.animated ? pixels * 4 : 0;
            break;
        case ImageKind::bmp:
            memory = pixels * 8;  // ImageMagick holds the picture whole, at 16 bits a channel
            break;
        case ImageKind::tiff:
            memory = layout.buffer_bytes;
            break;
        case ImageKind::png:
            // An interlaced PNG is held whole until its last pass; otherwise a few rows at a time.
            memory = header_says_interlaced(header) ? samples : 0;
            break;
        case ImageKind::jpeg:
            // A progressive JPEG holds every coefficient, two bytes for each sample, until its last scan.
            memory = header_says_interlaced(header) ? samples * 2 : 0;
            break;
        case ImageKind::unknown:
            break;
    }
    if (memory > MAX_DECODE_BYTES) {
        throw DecodeError(too_much_memory(kind_label(kind), memory));
    }
    if (kind == ImageKind::heif && layout.grid_cells > layout.grid_tiles) {
        const std::uint64_t again = pixels * (layout.grid_cells - layout.grid_tiles) / layout.grid_cells;
        if (again > MAX_REPEATED_GRID_PIXELS) {
            throw DecodeError("HEIF grid of " + std::to_string(layout.grid_cells) + " cells shows only " +
                              std::to_string(layout.grid_tiles) +
                              (layout.grid_tiles == 1 ? " stored tile: " : " stored tiles: ") +
                              std::to_string(again >> 20) + " megapixels decoded again, more than the " +
                              std::to_string(MAX_REPEATED_GRID_PIXELS >> 20) + " allowed");
        }
    }
    return memory;
}

}  // namespace pairwick
