// The detail print, and the close look after it, tell copies from look-alikes that share their
// fingerprints, and pictures are hashed upright, as their orientation tag shows them.
#include <gtest/gtest.h>
#include <vips/vips8>

#include "decoding/orientation.h"
#include "fingerprints/close_look.h"
#include "fingerprints/detail_print.h"
#include "fingerprints/fingerprint.h"
#include "fingerprints/perceptual_hash.h"
#include "test_support.h"

namespace pairwick {
namespace {

class DetailPrints : public test::TempDirTest {
protected:
    FileReading read(const std::string& file) const {
        FileReading reading = read_fingerprint(path(file));
        EXPECT_EQ(reading.kind, RecordKind::image) << file << ": " << reading.message;
        EXPECT_TRUE(reading.detail.has_value()) << file;
        return reading;
    }
    vips::VImage original() const { return vips::VImage::new_from_file(path("original.png").c_str()); }
};

// Copies of every kind agree; a change a person sees does not, however close the hashes stay: what the
// detail print's cells average away (a letter, a colour of the same brightness) the close look sees.
TEST_F(DetailPrints, CopiesAgreeAndChangedPicturesDoNot) {
    test::write_photo_like(path("original.png"), 640, 480, 3);
    const vips::VImage picture = original();
    picture.jpegsave(path("resaved.jpg").c_str(), vips::VImage::option()->set("Q", 75));
    picture.webpsave(path("copy.webp").c_str(), vips::VImage::option()->set("Q", 80));
    picture.resize(0.5).jpegsave(path("half.jpg").c_str(), vips::VImage::option()->set("Q", 85));
    picture.linear(1.2, 0).cast(VIPS_FORMAT_UCHAR).write_to_file(path("brighter.png").c_str());
    // Redder and less green by as much brightness: the same gray, another colour.
    picture.linear(1.0, std::vector<double>{24, -12.2, 0})
        .cast(VIPS_FORMAT_UCHAR)
        .write_to_file(path("recoloured.png").c_str());
    // A letter's worth: a few pixels, well inside one of the print's cells.
    vips::VImage letter = original().copy_memory();
    letter.draw_rect(std::vector<double>{20, 20, 20}, 301, 203, 2, 4, vips::VImage::option()->set("fill", true));
    letter.write_to_file(path("letter.png").c_str());
    // A word's worth of a page changed: a dark mark over a few per cent of the picture.
    picture.draw_rect(std::vector<double>{20, 20, 20}, 300, 200, 40, 14,
                      vips::VImage::option()->set("fill", true));
    picture.write_to_file(path("marked.png").c_str());
    // Shifted by a few pixels, as the next shot of a burst.
    original()
        .embed(-6, -2, 640, 480, vips::VImage::option()->set("extend", VIPS_EXTEND_COPY))
        .write_to_file(path("moved.png").c_str());

    const DetailPrint base = *read("original.png").detail;
    const std::optional<CloseView> base_view = close_view_of(path("original.png"));
    ASSERT_TRUE(base_view);
    const struct {
        const char* file;
        DetailKinship kinship;
        CopyVerdict expected;
        bool close_copy;
    } cases[] = {
        {"resaved.jpg", DetailKinship::same_size, CopyVerdict::copy, true},
        {"copy.webp", DetailKinship::same_size, CopyVerdict::copy, true},
        {"half.jpg", DetailKinship::resized, CopyVerdict::copy, true},
        {"recoloured.png", DetailKinship::same_format_and_size, CopyVerdict::copy, false},
        {"letter.png", DetailKinship::same_format_and_size, CopyVerdict::copy, false},
        {"brighter.png", DetailKinship::same_format_and_size, CopyVerdict::unrelated, false},
        {"marked.png", DetailKinship::same_format_and_size, CopyVerdict::look_alike, false},
        {"moved.png", DetailKinship::same_format_and_size, CopyVerdict::look_alike, false},
    };
    for (const auto& c : cases) {
        const DetailPrint other = *read(c.file).detail;
        const DetailDistance d = detail_distance(base, other);
        EXPECT_EQ(compare_details(base, other, c.kinship), c.expected)
            << c.file << ": luma " << d.luma_mean << "/" << d.luma_worst;
        const std::optional<CloseView> view = close_view_of(path(c.file));
        ASSERT_TRUE(view) << c.file;
        const CloseDistance close = close_distance(*base_view, *view);
        EXPECT_EQ(close_copies(*base_view, *view, c.kinship), c.close_copy)
            << c.file << ": close " << close.cells << " cells, luma " << close.luma_mean << "/" << close.luma_worst
            << ", chroma " << close.chroma_mean << "/" << close.chroma_worst;
    }
    EXPECT_FALSE(close_view_of(path("missing.png")));
    EXPECT_FALSE(is_flat(base));
}

TEST_F(DetailPrints, FlatPicturesAreFlatAndTheirColoursTellThemApart) {
    vips::VImage teal =
        (vips::VImage::black(400, 300, vips::VImage::option()->set("bands", 3)) + std::vector<double>{0, 128, 128})
            .cast(VIPS_FORMAT_UCHAR);
    teal.write_to_file(path("teal.png").c_str());
    (vips::VImage::black(400, 300, vips::VImage::option()->set("bands", 3)) + std::vector<double>{40, 110, 170})
        .cast(VIPS_FORMAT_UCHAR)
        .write_to_file(path("sky.png").c_str());
    const DetailPrint a = *read("teal.png").detail;
    const DetailPrint b = *read("sky.png").detail;
    EXPECT_TRUE(is_flat(a));
    EXPECT_TRUE(is_flat(b));
    EXPECT_NE(compare_details(a, b, DetailKinship::same_format_and_size), CopyVerdict::copy);
    EXPECT_EQ(compare_details(a, a, DetailKinship::same_format_and_size), CopyVerdict::copy);
}

// A phone keeps a portrait photo as landscape pixels with a tag; every export bakes the turn in. The
// two must be one picture to every decoder path: JPEG, the small-picture path and libvips.
TEST_F(DetailPrints, ATaggedPictureHashesAsItsUprightExport) {
    const struct {
        const char* tagged;
        int width, height, orientation;
    } cases[] = {
        {"phone-6.jpg", 640, 480, 6},  {"phone-8.jpg", 640, 480, 8}, {"phone-3.jpg", 640, 480, 3},
        {"small-6.webp", 200, 150, 6}, {"scan-8.tif", 640, 480, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tagged);
        test::write_photo_like(path("stored.png"), c.width, c.height, 7);
        vips::VImage stored = vips::VImage::new_from_file(path("stored.png").c_str()).copy();
        stored.set("orientation", c.orientation);
        stored.write_to_file(path(c.tagged).c_str());
        stored.autorot().write_to_file(path("export.png").c_str());
        const FileReading tagged = read(c.tagged);
        const FileReading exported = read("export.png");
        EXPECT_EQ(tagged.stats.pixels, exported.stats.pixels);
        EXPECT_LE(hamming_distance(PerceptualHash{tagged.print.first}, PerceptualHash{exported.print.first}), 2);
        EXPECT_LE(hamming_distance(PerceptualHash{tagged.print.second}, PerceptualHash{exported.print.second}), 2);
        EXPECT_EQ(compare_details(*tagged.detail, *exported.detail, DetailKinship::same_size), CopyVerdict::copy);
        // As stored, the two are different pictures.
        const FileReading as_stored = read("stored.png");
        EXPECT_GT(hamming_distance(PerceptualHash{as_stored.print.first}, PerceptualHash{exported.print.first}),
                  10);
    }
}

TEST(Orientation, TurnsAsTheTagAsks) {
    // 3 x 2: 0 1 2 / 3 4 5
    const GrayImage image{3, 2, {0, 1, 2, 3, 4, 5}};
    const struct {
        int orientation;
        int width;
        std::vector<float> pixels;
    } cases[] = {
        {1, 3, {0, 1, 2, 3, 4, 5}}, {2, 3, {2, 1, 0, 5, 4, 3}}, {3, 3, {5, 4, 3, 2, 1, 0}},
        {4, 3, {3, 4, 5, 0, 1, 2}}, {5, 2, {0, 3, 1, 4, 2, 5}}, {6, 2, {3, 0, 4, 1, 5, 2}},
        {7, 2, {5, 2, 4, 1, 3, 0}}, {8, 2, {2, 5, 1, 4, 0, 3}}, {9, 3, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        const GrayImage turned = oriented(image, c.orientation);
        EXPECT_EQ(turned.width, c.width) << c.orientation;
        EXPECT_EQ(turned.pixels, c.pixels) << c.orientation;
    }
    EXPECT_EQ(read_exif(nullptr, 0).orientation, 1);
    const unsigned char junk[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 200, 200, 200, 200};
    EXPECT_EQ(read_exif(junk, sizeof junk).orientation, 1);
}

}  // namespace
}  // namespace pairwick
