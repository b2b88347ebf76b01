#include "decoding/vips_decode.h"

#include <unistd.h>
#include <vips/vips8>

#include <memory>
#include <mutex>
#include <semaphore>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "decoding/decode_limits.h"
#include "decoding/decode_support.h"

namespace pairwick {

namespace {

// HEIF decodes without an embedded thumbnail take a couple of hundred megabytes each; a few at once
// are enough to keep the cores busy without running a laptop out of memory.
std::counting_semaphore<2>& heif_slots() {
    static std::counting_semaphore<2> slots(2);
    return slots;
}

// libvips keeps one error buffer for the whole process, so under several threads a failure's text can
// hold another file's message. Decodes share this lock; a failed decode is repeated alone, holding it
// exclusively, with the buffer cleared first, so that its message is its own.
std::shared_mutex& vips_error_lock() {
    static std::shared_mutex lock;
    return lock;
}

std::string clean_vips_message(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    for (char& c : message) {
        if (c == '\n') {
            c = ';';
        }
    }
    return message.empty() ? "the image decoder failed" : message;
}

GrayImage plane_of(const vips::VImage& band) {
    GrayImage plane{band.width(), band.height(), {}};
    std::size_t bytes = 0;
    std::unique_ptr<void, decltype(&g_free)> memory(band.cast(VIPS_FORMAT_FLOAT).write_to_memory(&bytes), &g_free);
    const auto* values = static_cast<const float*>(memory.get());
    plane.pixels.assign(values, values + bytes / sizeof(float));
    return plane;
}

// Rec.601 luma of the gamma-encoded sRGB values: what a JPEG's Y channel holds.
GrayImage luma_of(vips::VImage image) {
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    if (image.has_alpha()) {
        image = image.flatten(vips::VImage::option()->set("background", std::vector<double>{255.0, 255.0, 255.0}));
    }
    if (image.bands() > 3) {
        image = image.extract_band(0, vips::VImage::option()->set("n", 3));
    }
    double weights[] = {0.299, 0.587, 0.114};
    return plane_of(image.bands() == 3 ? image.recomb(vips::VImage::new_matrix(3, 1, weights, 3))
                                       : image.extract_band(0));
}

bool names_camera(const vips::VImage& image) {
    return image.get_typeof("exif-ifd0-Make") != 0 || image.get_typeof("exif-ifd0-Model") != 0;
}

// libvips's operation for content of `kind`: the one loader allowed for it.
const char* load_operation(ImageKind kind) {
    switch (kind) {
        case ImageKind::jpeg:
            return "jpegload";
        case ImageKind::png:
            return "pngload";
        case ImageKind::webp:
            return "webpload";
        case ImageKind::tiff:
            return "tiffload";
        case ImageKind::heif:
            return "heifload";
        case ImageKind::gif:
            return "gifload";
        case ImageKind::bmp:
            return "magickload";
        case ImageKind::unknown:
            break;
    }
    throw DecodeError("unsupported image format");
}

// The picture at `path` (the opened descriptor's name) as its own loader reads its header, and the
// memory its decode will hold; refused before decoding when it costs more than a decode may. `image`
// is that reading, not yet decoded. Reading through the kind's own loader, rather than by name, spares
// each file the search through every loader for the one that reads it (two dozen opens of the file),
// most of what a small file costs.
struct CheckedPicture {
    vips::VImage image;
    int width = 0;
    int height = 0;
    std::uint64_t memory = 0;
    bool camera = false;
    std::int64_t pixels() const { return std::int64_t{width} * height; }
};

CheckedPicture check_picture(const std::string& path, ImageKind kind) {
    const FileLayout layout = check_before_header(path, kind);
    CheckedPicture picture;
    vips::VImage::call(load_operation(kind), vips::VImage::option()
                                                 ->set("filename", path.c_str())
                                                 ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                                 ->set("fail_on", VIPS_FAIL_ON_ERROR)
                                                 ->set("out", &picture.image));
    picture.width = picture.image.width();
    picture.height = picture.image.height();
    check_pixel_limit(picture.pixels());
    picture.memory = decode_memory_of(picture.image, kind, layout);
    picture.camera = names_camera(picture.image);
    return picture;
}

// The picture shrunk to fit inside box x box, never enlarged. A picture larger than the box goes to
// `thumbnail` by its name: it can shrink while reading (a reduced JPEG or WebP decode, a HEIF's preview,
// a TIFF's smaller pages), and for the other kinds it streams the decode through its shrink with a line
// cache, where `thumbnail_image` on the reading made treats it as one to be read at random and holds
// more memory. A picture that fits needs no shrink and keeps the reading made, which is most of what a
// small file saves.
vips::VImage shrunk(const std::string& path, ImageKind kind, CheckedPicture& picture, int box, bool upright) {
    if (picture.width > box || picture.height > box) {
        // Closes the header's reading first: kept open while `thumbnail` reads the file again, it made
        // a scan of WebPs take half as long again, and held their memory twice.
        picture.image = vips::VImage();
        // `thumbnail` picks the loader itself, after asking every loader (OpenSlide's walks a TIFF's
        // pages: check_before_header has bounded them). It must be the one allowed for this content.
        const char* loader = vips_foreign_find_load(path.c_str());
        if (loader == nullptr || !loader_allowed_for(kind, loader)) {
            throw DecodeError("unsupported image format");
        }
        return vips::VImage::thumbnail(path.c_str(), box,
                                       vips::VImage::option()
                                           ->set("height", box)
                                           ->set("size", VIPS_SIZE_DOWN)
                                           ->set("no_rotate", !upright)
                                           ->set("fail_on", VIPS_FAIL_ON_ERROR));
    }
    return picture.image.thumbnail_image(
        box, vips::VImage::option()->set("height", box)->set("size", VIPS_SIZE_DOWN)->set("no_rotate", !upright));
}

DecodedImage decode_with_vips_once(const std::string& path, ImageKind kind) {
    DecodedImage decoded;
    CheckedPicture picture = check_picture(path, kind);
    decoded.pixels = picture.pixels();
    const MemoryBudget::Reservation reservation(decode_memory_budget(), picture.memory);
    // For a HEIF, `thumbnail` hashes the small preview image stored inside the file when that preview
    // covers the box and has the picture's shape, and decodes the picture otherwise. That is on
    // purpose: a 12-MP HEIC costs about 15 times less CPU from its preview than from its picture, which
    // decides whether a phone library takes minutes or hours, and the two hashes agree at Balanced. A
    // preview of another shape (left stale by a crop) is not used. A stale preview of the same shape is
    // the accepted risk: rare, and at worst it leads to a move that can be undone.
    // Upright, as the picture is shown: its export, with the turn baked into the pixels, is its copy.
    decoded.gray = luma_of(shrunk(path, kind, picture, HASH_BOX, true));
    decoded.camera = picture.camera;
    return decoded;
}

// The name under which the open descriptor itself can be opened again: the same file, whatever has
// happened to `path` since it was checked. Without /proc, the path is all there is.
std::string descriptor_name(int fd, const std::string& path) {
    static const bool proc_fds = ::access("/proc/self/fd", X_OK) == 0;
    return proc_fds ? "/proc/self/fd/" + std::to_string(fd) : path;
}

// Messages name the file the user knows, not the descriptor it was read through.
std::string with_path(std::string message, const std::string& opened, const std::string& path) {
    // A loader that starts its message with the file's name says what the error line already says.
    const std::string named = opened + ": ";
    for (std::size_t at = message.find(named); at != std::string::npos; at = message.find(named, at)) {
        message.erase(at, named.size());
    }
    for (std::size_t at = message.find(opened); at != std::string::npos;
         at = message.find(opened, at + path.size())) {
        message.replace(at, opened.size(), path);
    }
    return message;
}

// Runs `decode` on the opened descriptor's name with libvips's error buffer to itself when it fails, so
// the message is this file's own; HEIF decodes wait for one of their few slots.
template <class Decode>
auto with_vips(const std::string& path, ImageKind kind, int fd, Decode decode) -> decltype(decode(path)) {
    const std::string opened = descriptor_name(fd, path);
    struct SlotGuard {
        bool held;
        ~SlotGuard() {
            if (held) {
                heif_slots().release();
            }
        }
    };
    if (kind == ImageKind::heif) {
        heif_slots().acquire();
    }
    SlotGuard slot{kind == ImageKind::heif};
    try {
        std::shared_lock shared(vips_error_lock());
        return decode(opened);
    } catch (const vips::VError&) {
        // Repeated below, alone, for a message of this file's own.
    }
    std::unique_lock exclusive(vips_error_lock());
    vips_error_clear();
    try {
        return decode(opened);
    } catch (const vips::VError& error) {
        std::string message = with_path(clean_vips_message(error.what()), opened, path);
        vips_error_clear();
        throw DecodeError(message);
    }
}

// The picture as it is shown: turned upright by its orientation tag, in sRGB, flattened on white.
Thumbnail colour_thumbnail_once(const std::string& path, ImageKind kind, int box) {
    CheckedPicture picture = check_picture(path, kind);
    const MemoryBudget::Reservation reservation(decode_memory_budget(), picture.memory);
    vips::VImage image = shrunk(path, kind, picture, box, true);
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    if (image.has_alpha()) {
        image = image.flatten(vips::VImage::option()->set("background", std::vector<double>{255.0, 255.0, 255.0}));
    }
    if (image.bands() == 1) {
        image = image.bandjoin(std::vector<vips::VImage>{image, image});
    }
    if (image.bands() > 3) {
        image = image.extract_band(0, vips::VImage::option()->set("n", 3));
    }
    image = image.cast(VIPS_FORMAT_UCHAR);
    ColourImage colour{image.width(), image.height(), {}};
    std::size_t bytes = 0;
    std::unique_ptr<void, decltype(&g_free)> memory(image.write_to_memory(&bytes), &g_free);
    const auto* values = static_cast<const unsigned char*>(memory.get());
    colour.rgb.assign(values, values + bytes);
    return {std::move(colour), {}, picture.width, picture.height};
}

}  // namespace

DecodedImage decode_with_vips(const std::string& path, ImageKind kind, int fd) {
    return with_vips(path, kind, fd,
                     [kind](const std::string& opened) { return decode_with_vips_once(opened, kind); });
}

Thumbnail colour_thumbnail_with_vips(const std::string& path, ImageKind kind, int fd, int box) {
    return with_vips(path, kind, fd,
                     [kind, box](const std::string& opened) { return colour_thumbnail_once(opened, kind, box); });
}

}  // namespace pairwick
