#include "image_decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <vips/vips8>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <shared_mutex>
#include <vector>

#include "image_kind.h"
#include "photo_tool_v16.h"
#include "regular_file.h"

namespace pairwick {

namespace {

// JPEG files are read whole into memory; anything larger than this is no photograph.
constexpr off_t MAX_JPEG_FILE_BYTES = off_t{1} << 30;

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

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

std::string errno_message(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Reads the first bytes, and the whole file when `whole` says so (for JPEG).
std::vector<unsigned char> read_head(int fd, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    ssize_t got = ::pread(fd, bytes.data(), count, 0);
    if (got < 0) {
        throw DecodeError(errno_message("cannot read file"));
    }
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

// A buffer that each pool thread keeps from file to file. Fresh multi-megabyte allocations cost a
// page fault per page and a clearing pass on every file, a measurable share of a JPEG's decode.
class ScratchBuffer {
public:
    unsigned char* get(std::size_t size) {
        if (size > capacity_) {
            data_.reset(new unsigned char[size]);  // left uninitialised: always written before read
            capacity_ = size;
        }
        return data_.get();
    }
    // An unusually large file should not pin its memory for the rest of the scan.
    void trim() {
        if (capacity_ > KEPT_BYTES) {
            data_.reset();
            capacity_ = 0;
        }
    }

private:
    static constexpr std::size_t KEPT_BYTES = std::size_t{64} << 20;
    std::unique_ptr<unsigned char[]> data_;
    std::size_t capacity_ = 0;
};

struct Bytes {
    const unsigned char* data;
    std::size_t size;
};

Bytes read_whole(int fd, ScratchBuffer& buffer) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throw DecodeError(errno_message("cannot read file"));
    }
    if (info.st_size > MAX_JPEG_FILE_BYTES) {
        throw DecodeError("file too large for a JPEG image");
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    unsigned char* data = buffer.get(size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd, data + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw DecodeError(errno_message("cannot read file"));
        }
        if (got == 0) {
            break;  // shrank while we read: decode what is there, the decoder judges it
        }
        done += static_cast<std::size_t>(got);
    }
    return {data, done};
}

void check_pixel_limit(std::int64_t pixels) {
    if (pixels <= 0) {
        throw DecodeError("image has no pixels");
    }
    if (pixels > MAX_IMAGE_PIXELS) {
        throw DecodeError("image too large: " + std::to_string(pixels) + " pixels, the limit is " +
                          std::to_string(MAX_IMAGE_PIXELS));
    }
}

// ---------------------------------------------------------------------------------------------
// JPEG through TurboJPEG

struct TjDestroyer {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// One decompressor per pool thread: creating one per file costs more than decoding a small JPEG.
tjhandle thread_decompressor() {
    thread_local std::unique_ptr<void, TjDestroyer> handle(tjInitDecompress());
    if (!handle) {
        throw DecodeError("cannot start the JPEG decoder");
    }
    return handle.get();
}

// The smallest DCT scale whose output still covers the target, so the area shrink has whole data.
tjscalingfactor choose_scale(int width, int height, int target_width, int target_height) {
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom || f.num * best.denom >= best.num * f.denom) {
            continue;  // never enlarge; only smaller than the best so far
        }
        if (TJSCALED(width, f) >= target_width && TJSCALED(height, f) >= target_height) {
            best = f;
        }
    }
    return best;
}

// TurboJPEG reports a truncated file only as a warning, having filled the rest with grey; that is a
// damaged image. Other warnings (extraneous bytes, odd markers) leave a good picture.
bool is_fatal(tjhandle handle, int result) {
    if (result == 0) {
        return false;
    }
    if (tjGetErrorCode(handle) != TJERR_WARNING) {
        return true;
    }
    return std::strstr(tjGetErrorStr2(handle), "Premature end of JPEG file") != nullptr;
}

std::optional<DecodedImage> decode_jpeg(Bytes data) {
    tjhandle handle = thread_decompressor();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(handle, data.data, data.size, &width, &height, &subsampling, &colourspace) != 0) {
        throw DecodeError(tjGetErrorStr2(handle));
    }
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) {
        return std::nullopt;  // no grayscale output for these; libvips converts them properly
    }
    DecodedImage decoded;
    decoded.pixels = std::int64_t{width} * height;
    check_pixel_limit(decoded.pixels);

    int target_width = 0;
    int target_height = 0;
    fit_inside(width, height, HASH_BOX, target_width, target_height);
    const tjscalingfactor scale = choose_scale(width, height, target_width, target_height);
    const int scaled_width = TJSCALED(width, scale);
    const int scaled_height = TJSCALED(height, scale);

    thread_local ScratchBuffer gray_buffer;
    unsigned char* gray = gray_buffer.get(static_cast<std::size_t>(scaled_width) * scaled_height);
    const int result =
        tjDecompress2(handle, data.data, data.size, gray, scaled_width, scaled_width, scaled_height, TJPF_GRAY, 0);
    if (is_fatal(handle, result)) {
        throw DecodeError(tjGetErrorStr2(handle));
    }
    decoded.gray = area_resize(gray, scaled_width, scaled_height, target_width, target_height);
    gray_buffer.trim();
    return decoded;
}

// ---------------------------------------------------------------------------------------------
// Every other kind through libvips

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
    vips::VImage luma =
        image.bands() == 3 ? image.recomb(vips::VImage::new_matrix(3, 1, weights, 3)) : image.extract_band(0);
    luma = luma.cast(VIPS_FORMAT_FLOAT);

    GrayImage gray{luma.width(), luma.height(), {}};
    std::size_t bytes = 0;
    std::unique_ptr<void, decltype(&g_free)> memory(luma.write_to_memory(&bytes), &g_free);
    const auto* values = static_cast<const float*>(memory.get());
    gray.pixels.assign(values, values + bytes / sizeof(float));
    return gray;
}

DecodedImage decode_with_vips_once(const std::string& path, ImageKind kind) {
    const char* loader = vips_foreign_find_load(path.c_str());
    if (loader == nullptr || !loader_allowed_for(kind, loader)) {
        throw DecodeError("unsupported image format");
    }
    DecodedImage decoded;
    {
        vips::VImage header = vips::VImage::new_from_file(
            path.c_str(),
            vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_ERROR));
        decoded.pixels = std::int64_t{header.width()} * header.height();
    }
    check_pixel_limit(decoded.pixels);
    vips::VImage thumbnail = vips::VImage::thumbnail(path.c_str(), HASH_BOX,
                                                     vips::VImage::option()
                                                         ->set("height", HASH_BOX)
                                                         ->set("size", VIPS_SIZE_DOWN)
                                                         ->set("no_rotate", true)
                                                         ->set("fail_on", VIPS_FAIL_ON_ERROR));
    decoded.gray = luma_of(thumbnail);
    return decoded;
}

DecodedImage decode_with_vips(const std::string& path, ImageKind kind) {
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
        return decode_with_vips_once(path, kind);
    } catch (const vips::VError&) {
        // Repeated below, alone, for a message of this file's own.
    }
    std::unique_lock exclusive(vips_error_lock());
    vips_error_clear();
    try {
        return decode_with_vips_once(path, kind);
    } catch (const vips::VError& error) {
        std::string message = clean_vips_message(error.what());
        vips_error_clear();
        throw DecodeError(message);
    }
}

}  // namespace

DecodedImage decode_for_hashing(const std::string& path) {
    std::string problem;
    const int fd = detail::open_regular_file(path, problem);
    if (fd < 0) {
        throw DecodeError(problem);
    }
    FileCloser closer{fd};
    const std::vector<unsigned char> head = read_head(fd, SNIFF_BYTES);
    const ImageKind kind =
        sniff_image_kind(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
    if (kind == ImageKind::unknown) {
        throw DecodeError(head.empty() ? "empty file" : "unsupported image format");
    }
    if (kind == ImageKind::jpeg) {
        thread_local ScratchBuffer file_buffer;
        std::optional<DecodedImage> decoded = decode_jpeg(read_whole(fd, file_buffer));
        file_buffer.trim();
        if (decoded) {
            return std::move(*decoded);
        }
    }
    return decode_with_vips(path, kind);
}

}  // namespace pairwick
