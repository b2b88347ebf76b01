/*
 * Checks image fingerprints from two sides. The fixture's tests write generated pictures into a
 * temporary folder, run each through the whole fingerprint task and compare the Hamming distances
 * of the resulting hashes, with low limits for copies and high ones for other pictures. The resize
 * tests need no files: they check worked averages and box sizes, then compare area_resize byte for
 * byte with a slow reference filter kept here.
 */
#include <gtest/gtest.h>

#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fingerprints/fingerprint.h"
#include "fingerprints/perceptual_hash.h"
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
        // A helper that returns a value cannot use ASSERT macros, so a missing or non-image record
        // is reported as a failure and a default pair goes back. The distance computed from it
        // means nothing, but the test has already failed.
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
    // Same seed and 4:3 shape at nine tenths of the size (640 to 576, 480 to 432), so only the
    // scale differs.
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
    // Lossy re-encoding and resizing change the pixels themselves, hence a wider limit than the 2
    // allowed for lossless copies.
    EXPECT_LE(phash_distance(path("original.jpg"), path("reencoded.jpg")), 4);
    EXPECT_LE(phash_distance(path("original.jpg"), path("smaller.jpg")), 4);
}

TEST_F(PerceptualHashes, DifferentAndMirroredPicturesAreFar) {
    write_image(path("a.png"), {320, 240, 1});
    // Same seed as a.png with the mirror flag set: the content matches but left and right are
    // swapped, and both hashes must tell them apart.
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
    // The first target pixel covers all of 0 and half of 30: (0 + 15) / 1.5 = 10. The second
    // covers the other half and all of 60: (15 + 60) / 1.5 = 50.
    EXPECT_FLOAT_EQ(third.pixels[0], 10);
    EXPECT_FLOAT_EQ(third.pixels[1], 50);

    struct FitCase {
        int width, height, fit_width, fit_height;
    };
    // The longer side shrinks to 256 and the other keeps the ratio: 3000 * 256 / 4000 = 192. A
    // picture already inside the box is not enlarged, and 10 * 256 / 10000 = 0.256 is raised to 1
    // so that no side vanishes.
    for (FitCase c : {FitCase{4000, 3000, 256, 192}, FitCase{100, 50, 100, 50}, FitCase{3000, 4000, 192, 256},
                      FitCase{10000, 10, 256, 1}}) {
        int w = 0;
        int h = 0;
        fit_inside(c.width, c.height, 256, w, h);
        EXPECT_EQ(w, c.fit_width);
        EXPECT_EQ(h, c.fit_height);
    }
}

// The box filter written plainly, one target pixel at a time: each sum taken in source order, in float,
// from zero. Stored fingerprints depend on the resize to the last bit, so the real one must match this.
GrayImage plain_area_resize(const std::vector<std::uint8_t>& pixels, int source_width, int source_height,
                            int width, int height) {
    // Returns the share of each source pixel in target pixel t and sets first to the index of the
    // earliest one. For 7 to 3 and t = 1 the span is 2.33 to 4.67, so first is 2 and the weights
    // are about 0.286, 0.429 and 0.286.
    const auto axis = [](int source_size, int target_size, int t, int& first) {
        const double scale = static_cast<double>(source_size) / target_size;
        const double begin = t * scale;
        const double end = begin + scale;
        first = static_cast<int>(std::floor(begin));
        std::vector<float> weights;
        // The cap at source_size keeps a rounded-up end of the last span from reading past the
        // edge.
        for (int s = first; s < std::min(source_size, static_cast<int>(std::ceil(end))); ++s) {
            // Worked out in double and narrowed once; rounding earlier could change the last bit.
            weights.push_back(static_cast<float>((std::min(end, s + 1.0) - std::max(begin, double(s))) / scale));
        }
        return weights;
    };
    // Rows are narrowed first, so this holds the target width but still the full source height.
    std::vector<float> horizontal(static_cast<std::size_t>(width) * source_height);
    for (int y = 0; y < source_height; ++y) {
        for (int x = 0; x < width; ++x) {
            int first = 0;
            const std::vector<float> weights = axis(source_width, width, x, first);
            float sum = 0.0F;
            for (std::size_t k = 0; k < weights.size(); ++k) {
                sum += static_cast<float>(pixels[static_cast<std::size_t>(y) * source_width + first + k]) *
                       weights[k];
            }
            horizontal[static_cast<std::size_t>(y) * width + x] = sum;
        }
    }
    GrayImage target{width, height, std::vector<float>(static_cast<std::size_t>(width) * height, 0.0F)};
    for (int y = 0; y < height; ++y) {
        int first = 0;
        const std::vector<float> weights = axis(source_height, height, y, first);
        // Going row by row still adds each target pixel's terms in source order, starting from the
        // zeros above.
        for (std::size_t k = 0; k < weights.size(); ++k) {
            for (int x = 0; x < width; ++x) {
                target.pixels[static_cast<std::size_t>(y) * width + x] +=
                    horizontal[(first + k) * static_cast<std::size_t>(width) + x] * weights[k];
            }
        }
    }
    return target;
}

TEST(AreaResize, MatchesThePlainFilterBitForBit) {
    struct Sizes {
        int source_width, source_height, width, height;
    };
    // The fixed seed gives the same pixels on each run, so a mismatch can be reproduced.
    std::mt19937 noise(3);
    // Decoder outputs of common shapes, odd sizes, a row count that is no multiple of anything, a shrink
    // of one pixel, and no shrink at all.
    for (const Sizes c : {Sizes{1000, 750, 256, 192}, Sizes{600, 400, 256, 171}, Sizes{513, 385, 256, 192},
                          Sizes{257, 3, 256, 1}, Sizes{7, 13, 3, 5}, Sizes{32, 32, 32, 32}, Sizes{5, 1, 1, 1}}) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.source_width) * c.source_height);
        for (std::uint8_t& pixel : pixels) {
            pixel = static_cast<std::uint8_t>(noise());
        }
        const GrayImage fast = area_resize(pixels.data(), c.source_width, c.source_height, c.width, c.height);
        const GrayImage plain = plain_area_resize(pixels, c.source_width, c.source_height, c.width, c.height);
        // Must stop the test on a mismatch, because memcmp reads plain's byte count from both
        // buffers.
        ASSERT_EQ(fast.pixels.size(), plain.pixels.size());
        // Compares raw bytes, since EXPECT_FLOAT_EQ would let values a few last-place units apart
        // pass.
        EXPECT_EQ(0, std::memcmp(fast.pixels.data(), plain.pixels.data(), plain.pixels.size() * sizeof(float)))
            << c.source_width << "x" << c.source_height << " to " << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace pairwick
