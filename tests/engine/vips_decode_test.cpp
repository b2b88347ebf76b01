// HEIF files are hashed from the preview image stored inside them when it has the picture's shape, and
// from the picture otherwise. Generated HEICs whose preview shows another picture tell which was used.
#include <gtest/gtest.h>

#include <libheif/heif.h>
#include <vips/vips8>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fingerprints/fingerprint.h"
#include "fingerprints/perceptual_hash.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick {
namespace {

void check(heif_error error) {
    if (error.code != heif_error_Ok) {
        throw std::runtime_error(std::string("libheif: ") + error.message);
    }
}

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct EncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};

// An 8-bit sRGB picture as a libheif image.
std::unique_ptr<heif_image, ImageRelease> to_heif(const vips::VImage& picture) {
    const vips::VImage rgb = picture.bands() == 1
                                 ? vips::VImage::bandjoin(std::vector<vips::VImage>{picture, picture, picture})
                                 : picture;
    heif_image* raw = nullptr;
    check(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw));
    std::unique_ptr<heif_image, ImageRelease> image(raw);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    std::size_t size = 0;
    std::unique_ptr<void, decltype(&g_free)> pixels(rgb.cast(VIPS_FORMAT_UCHAR).write_to_memory(&size), &g_free);
    if (size != static_cast<std::size_t>(rgb.width()) * rgb.height() * 3) {
        throw std::runtime_error("the picture is not 8-bit RGB");
    }
    const auto* source = static_cast<const std::uint8_t*>(pixels.get());
    const auto row_bytes = static_cast<std::size_t>(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y) {
        std::copy_n(source + static_cast<std::size_t>(y) * row_bytes, row_bytes,
                    plane + static_cast<std::ptrdiff_t>(y) * stride);
    }
    return image;
}

// Writes `picture` as a HEIC whose stored preview is `preview`, another picture.
void write_heic_with_preview(const std::string& file, const vips::VImage& picture, const vips::VImage& preview) {
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    heif_encoder* raw_encoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &raw_encoder));
    std::unique_ptr<heif_encoder, EncoderRelease> encoder(raw_encoder);
    check(heif_encoder_set_lossy_quality(encoder.get(), 90));

    heif_image_handle* raw_handle = nullptr;
    check(heif_context_encode_image(context.get(), to_heif(picture).get(), encoder.get(), nullptr, &raw_handle));
    std::unique_ptr<heif_image_handle, HandleRelease> primary(raw_handle);
    // libheif stores the image it is given, scaled down to fit `bbox_size`, as the preview; it has to be
    // scaled down, so the other picture is handed over at twice the preview's size.
    const vips::VImage larger = preview.resize(2, vips::VImage::option()->set("kernel", VIPS_KERNEL_NEAREST));
    const int preview_size = std::max(preview.width(), preview.height());
    check(heif_context_encode_thumbnail(context.get(), to_heif(larger).get(), primary.get(), encoder.get(),
                                        nullptr, preview_size, &raw_handle));
    std::unique_ptr<heif_image_handle, HandleRelease> thumbnail(raw_handle);
    check(heif_context_write_to_file(context.get(), file.c_str()));
}

class HeifPreviews : public test::TempDirTest {
protected:
    PerceptualHash hash(const std::string& file) {
        std::optional<FingerprintRecord> record = process_single_file_threaded(file);
        EXPECT_TRUE(record && record->res_type == RecordType::image)
            << file << ": " << (record ? record->message : "no record");
        return record && record->res_type == RecordType::image ? std::get<PerceptualHash>(record->h1)
                                                               : PerceptualHash{};
    }
    // A photo-like picture, stored losslessly as `name` (whose hash is the reference for it), and loaded.
    vips::VImage picture(const std::string& name, int width, int height, int seed) {
        test::write_photo_like(path(name), width, height, seed);
        return vips::VImage::new_from_file(path(name).c_str());
    }
};

TEST_F(HeifPreviews, APreviewOfAnotherShapeIsIgnoredAndOneOfTheSameShapeIsUsed) {
    constexpr int LOSSY_DRIFT = 6;  // HEVC at quality 90 moves a hash a few bits at most
    constexpr int APART = 16;       // the pictures below are this far apart at least
    const vips::VImage main_picture = picture("picture.png", 800, 600, 1);
    const PerceptualHash of_picture = hash(path("picture.png"));
    struct PreviewCase {
        const char* name;
        int width;
        int height;
        bool used;  // whether the hash comes from the preview
    };
    const PreviewCase cases[] = {
        {"square_preview.heic", 320, 320, false},  // a stale preview left by a crop: not used
        {"same_shape_preview.heic", 320, 240, true},
    };
    int seed = 2;
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reference = std::string(c.name) + ".png";
        const vips::VImage preview = picture(reference, c.width, c.height, seed++);
        const PerceptualHash of_preview = hash(path(reference));
        ASSERT_GE(hamming_distance(of_picture, of_preview), APART) << "the two pictures must tell apart";
        write_heic_with_preview(path(c.name), main_picture, preview);
        std::optional<FingerprintRecord> record = process_single_file_threaded(path(c.name));
        ASSERT_TRUE(record && record->res_type == RecordType::image) << (record ? record->message : "no record");
        const auto got = std::get<PerceptualHash>(record->h1);
        EXPECT_LE(hamming_distance(got, c.used ? of_preview : of_picture), LOSSY_DRIFT);
        EXPECT_EQ(record->stats->pixels, 800 * 600) << "the picture's own size, whichever image was hashed";
    }
}

}  // namespace
}  // namespace pairwick
