// Small PNGs and WebPs skip libvips, so each form they come in must give exactly the gray pixels that
// libvips's path gives: stored fingerprints and look-alike links across formats depend on it. Forms the
// direct path leaves to libvips must be left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <vips/vips8>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "decoding/image_kind.h"
#include "decoding/small_picture_decode.h"
#include "decoding/vips_decode.h"
#include "test_support.h"

namespace pairwick {
namespace {

// Writes generated pictures through libvips and decodes each file by both paths, so that a test
// can compare the two results.
class SmallPictures : public test::TempDirTest {
protected:
    // Noise in every band, with an alpha band (when there is one) running from clear to opaque, so that
    // every flattening weight is met.
    static vips::VImage picture(int width, int height, int bands) {
        std::vector<vips::VImage> planes;
        planes.reserve(static_cast<std::size_t>(bands));
        for (int b = 0; b < bands; ++b) {
            // The cast to 8 bits clips what falls outside 0 to 255. With a sigma of 60 around 128
            // some values do, so pure black and pure white turn up in the noise as well.
            planes.push_back(vips::VImage::gaussnoise(
                                 width, height, vips::VImage::option()->set("mean", 128.0)->set("sigma", 60.0))
                                 .cast(VIPS_FORMAT_UCHAR));
        }
        if (bands == 2 || bands == 4) {
            // Band 0 of xyz is the column number, scaled so that the last column gets 255: at a
            // width of 200, column 199 gives 199 * 255 / 199. The max() keeps a width of 1 from
            // dividing by zero.
            planes.back() =
                (vips::VImage::xyz(width, height)[0] * (255.0 / std::max(1, width - 1))).cast(VIPS_FORMAT_UCHAR);
        }
        vips::VImage image = vips::VImage::bandjoin(planes);
        // Only the label changes, not the samples. It tells the saver whether the bands are gray
        // or colour, with or without alpha.
        return image.copy(vips::VImage::option()->set(
            "interpretation", bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
    }

    // `direct` is empty when the direct path leaves the file to libvips.
    struct Decodes {
        std::optional<DecodedImage> direct;
        DecodedImage through_vips;
    };

    Decodes decode(const std::string& name, ImageKind kind) {
        const std::string file = path(name);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_GE(fd, 0) << file;
        // Braces are evaluated left to right, so the direct decode comes first and libvips is then
        // given the same descriptor. It is closed only after both are done.
        Decodes decodes{decode_small_picture(fd, kind), decode_with_vips(file, kind, fd)};
        ::close(fd);
        return decodes;
    }
};

// A noisy PNG whose one transparent colour or gray level is given by a tRNS chunk, which libvips does
// not write; every third pixel has that value.
void write_png_with_transparent_value(const std::string& file, bool colour) {
    constexpr int WIDTH = 40;
    constexpr int HEIGHT = 30;
    const int bands = colour ? 3 : 1;
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(WIDTH) * HEIGHT * bands);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // In gray, samples 0, 3, 6 and so on are 10; in colour, pixels 0, 3, 6 and so on are 10,
        // 20, 30. The others are scattered by the remainder, which stays below 251 and so fits a
        // byte: gray sample 1 is 7919 % 251 = 138.
        samples[i] = (i / bands) % 3 == 0 ? static_cast<std::uint8_t>(10 * (i % bands + 1))
                                          : static_cast<std::uint8_t>(i * 7919 % 251);
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr) << file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, WIDTH, HEIGHT, 8, colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // One struct serves both forms: libpng takes `gray` for a gray picture and the three colours
    // for RGB. The values must equal those given to every third pixel above, or that share of the
    // picture would not be transparent.
    png_color_16 transparent{};
    transparent.red = 10;
    transparent.green = 20;
    transparent.blue = 30;
    transparent.gray = 10;
    // Set before png_write_info, which writes the chunks that come ahead of the pixels. The null
    // list and the 0 belong to palette pictures, which give an alpha for each entry.
    png_set_tRNS(png, info, nullptr, 0, &transparent);
    png_write_info(png, info);
    for (int y = 0; y < HEIGHT; ++y) {
        // Rows lie end to end without padding, so row y starts at y * WIDTH * bands.
        png_write_row(png, samples.data() + static_cast<std::size_t>(y) * WIDTH * bands);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

void expect_same_pixels(const DecodedImage& direct, const DecodedImage& through_vips, const std::string& name) {
    EXPECT_EQ(direct.pixels, through_vips.pixels) << name;
    // These must hold before the loop, which uses the length of one buffer to index both.
    ASSERT_EQ(direct.gray.width, through_vips.gray.width) << name;
    ASSERT_EQ(direct.gray.height, through_vips.gray.height) << name;
    ASSERT_EQ(direct.gray.pixels.size(), through_vips.gray.pixels.size()) << name;
    // Differences are counted, so a bad decode gives one failure and not one for each pixel.
    std::size_t differ = 0;
    for (std::size_t i = 0; i < direct.gray.pixels.size(); ++i) {
        // To the bit, not merely equal as numbers.
        differ += std::bit_cast<std::uint32_t>(direct.gray.pixels[i]) !=
                          std::bit_cast<std::uint32_t>(through_vips.gray.pixels[i])
                      ? 1
                      : 0;
    }
    EXPECT_EQ(differ, 0U) << name << ": first pixels " << direct.gray.pixels[0] << " and "
                          << through_vips.gray.pixels[0];
}

TEST_F(SmallPictures, EveryFormTheDirectPathTakesMatchesLibvipsExactly) {
    struct Form {
        const char* name;
        int width, height, bands;
        // Added to the path when saving, as libvips reads options from the end of a file name; the
        // file itself is later opened by its bare name.
        const char* save_options;
    };
    // Several sizes touch 256, the largest side taken here; the next test shows 257 being left.
    // The 1 x 1 pictures are the other end.
    const Form forms[] = {
        {"gray.png", 64, 48, 1, ""},
        {"gray-alpha.png", 64, 48, 2, ""},
        {"rgb.png", 256, 256, 3, ""},
        {"rgba.png", 200, 31, 4, ""},
        {"one-pixel.png", 1, 1, 3, ""},
        {"interlaced.png", 97, 61, 3, "[interlace]"},
        {"palette.png", 80, 60, 3, "[palette]"},
        {"palette-alpha.png", 80, 60, 4, "[palette]"},
        {"two-bit-gray.png", 50, 40, 1, "[bitdepth=2]"},
        {"lossy.webp", 120, 90, 3, "[Q=80]"},
        {"lossy-alpha.webp", 120, 90, 4, "[Q=80]"},
        {"lossless.webp", 256, 17, 3, "[lossless]"},
        {"lossless-alpha.webp", 33, 256, 4, "[lossless]"},
        {"one-pixel.webp", 1, 1, 3, ""},
    };
    for (const Form& form : forms) {
        picture(form.width, form.height, form.bands).write_to_file((path(form.name) + form.save_options).c_str());
        const ImageKind kind = std::string(form.name).ends_with(".png") ? ImageKind::png : ImageKind::webp;
        const Decodes decodes = decode(form.name, kind);
        // Stops the test here, because the next line reads the optional's value.
        ASSERT_TRUE(decodes.direct.has_value()) << form.name;
        expect_same_pixels(*decodes.direct, decodes.through_vips, form.name);
    }
    for (const bool colour : {true, false}) {
        const std::string name = colour ? "rgb-transparent-colour.png" : "gray-transparent-level.png";
        write_png_with_transparent_value(path(name), colour);
        const Decodes decodes = decode(name, ImageKind::png);
        ASSERT_TRUE(decodes.direct.has_value()) << name;
        expect_same_pixels(*decodes.direct, decodes.through_vips, name);
    }
}

TEST_F(SmallPictures, FormsLeftToLibvipsAreLeft) {
    // One column too many is enough, even though the height of 10 would fit.
    picture(257, 10, 3).write_to_file(path("wider-than-the-box.png").c_str());
    picture(10, 300, 3).write_to_file(path("taller-than-the-box.webp").c_str());
    (picture(30, 30, 3).cast(VIPS_FORMAT_USHORT) * 256)
        .cast(VIPS_FORMAT_USHORT)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
        .write_to_file(path("sixteen-bit.png").c_str());
    // Damaged: libvips words the error line.
    picture(30, 30, 3).write_to_file(path("cut.png").c_str());
    // A hundred bytes hold the PNG signature and header, so kind and size can still be read, but
    // not the data for 30 * 30 * 3 = 2700 samples of noise.
    ASSERT_EQ(::truncate(path("cut.png").c_str(), 100), 0);
    for (const char* name : {"wider-than-the-box.png", "taller-than-the-box.webp", "sixteen-bit.png", "cut.png"}) {
        const int fd = ::open(path(name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << name;
        const ImageKind kind = std::string(name).ends_with(".png") ? ImageKind::png : ImageKind::webp;
        // An empty result means the file is left to libvips; a partly decoded picture must not
        // come back.
        EXPECT_FALSE(decode_small_picture(fd, kind).has_value()) << name;
        ::close(fd);
    }
}

}  // namespace
}  // namespace pairwick
