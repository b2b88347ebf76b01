#include <gtest/gtest.h>

#include <vips/vips8>

#include "perceptual_hash.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick {
namespace {

using test::ImageSpec;
using test::write_image;

class PerceptualHashes : public test::TempDirTest {
protected:
    // pHash and dHash of a file, through the whole fingerprint task.
    std::pair<PerceptualHash, PerceptualHash> hashes(const std::string& file) {
        std::optional<FingerprintRecord> record = process_single_file_threaded(file);
        EXPECT_TRUE(record.has_value());
        if (!record || record->res_type != RecordType::image) {
            ADD_FAILURE() << file << ": " << (record ? record->message : "no record");
            return {};
        }
        return {std::get<PerceptualHash>(record->h1), std::get<PerceptualHash>(record->h2)};
    }
    int phash_distance(const std::string& a, const std::string& b) {
        return hamming_distance(hashes(a).first, hashes(b).first);
    }
    int dhash_distance(const std::string& a, const std::string& b) {
        return hamming_distance(hashes(a).second, hashes(b).second);
    }
};

TEST_F(PerceptualHashes, CopiesOfOnePictureStayClose) {
    const ImageSpec picture{640, 480, 7};
    write_image(path("original.jpg"), picture, "[Q=92]");
    write_image(path("reencoded.jpg"), picture, "[Q=60]");
    write_image(path("smaller.jpg"), {576, 432, 7}, "[Q=92]");
    // The same decoded pixels stored losslessly must hash as the JPEG does, whichever decoder reads them.
    vips::VImage::new_from_file(path("original.jpg").c_str()).write_to_file(path("lossless.png").c_str());
    vips::VImage::new_from_file(path("original.jpg").c_str())
        .write_to_file(path("lossless.webp[lossless]").c_str());
    vips::VImage::new_from_file(path("original.jpg").c_str()).write_to_file(path("lossless.tiff").c_str());

    for (const char* copy : {"lossless.png", "lossless.webp", "lossless.tiff"}) {
        EXPECT_LE(phash_distance(path("original.jpg"), path(copy)), 2) << copy;
        EXPECT_LE(dhash_distance(path("original.jpg"), path(copy)), 2) << copy;
    }
    EXPECT_LE(phash_distance(path("original.jpg"), path("reencoded.jpg")), 4);
    EXPECT_LE(phash_distance(path("original.jpg"), path("smaller.jpg")), 4);
}

TEST_F(PerceptualHashes, DifferentAndMirroredPicturesAreFar) {
    write_image(path("a.png"), {320, 240, 1});
    write_image(path("mirror.png"), {320, 240, 1, true});
    for (int seed = 2; seed <= 6; ++seed) {
        const std::string other = path("other" + std::to_string(seed) + ".png");
        write_image(other, {320, 240, seed});
        EXPECT_GT(phash_distance(path("a.png"), other), 12) << seed;
    }
    EXPECT_GT(phash_distance(path("a.png"), path("mirror.png")), 12);
    EXPECT_GT(dhash_distance(path("a.png"), path("mirror.png")), 12);
}

TEST(AreaResize, AveragesCoveredAreaAndFitsTheBox) {
    GrayImage stripes{4, 1, {0, 100, 0, 100}};
    GrayImage half = area_resize(stripes, 2, 1);
    EXPECT_FLOAT_EQ(half.pixels[0], 50);
    EXPECT_FLOAT_EQ(half.pixels[1], 50);
    GrayImage third = area_resize(GrayImage{3, 1, {0, 30, 60}}, 2, 1);  // 1.5 source pixels each
    EXPECT_FLOAT_EQ(third.pixels[0], 10);
    EXPECT_FLOAT_EQ(third.pixels[1], 50);

    struct FitCase {
        int width, height, fit_width, fit_height;
    };
    for (FitCase c : {FitCase{4000, 3000, 256, 192}, FitCase{100, 50, 100, 50}, FitCase{3000, 4000, 192, 256},
                      FitCase{10000, 10, 256, 1}}) {
        int w = 0;
        int h = 0;
        fit_inside(c.width, c.height, 256, w, h);
        EXPECT_EQ(w, c.fit_width);
        EXPECT_EQ(h, c.fit_height);
    }
}

}  // namespace
}  // namespace pairwick
