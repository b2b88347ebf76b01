// The JPEG decoder's bounds, on hand-made progressive files: a header that claims a huge picture, and
// files of many scans that are each valid but do nothing.
#include <gtest/gtest.h>

#include <vips/vips8>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fingerprints/fingerprint.h"
#include "fingerprints/fingerprint_pass.h"
#include "fingerprints/perceptual_hash.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick {
namespace {

// Writes a progressive JPEG bit by bit: one quantisation table, a DC table whose only code ("0") means
// "no change", an AC table whose only code ("0") starts a run of 2^14 + extra empty blocks. The first
// component may be sampled `first_sampling` times finer than the others, in both directions.
class ProgressiveJpeg {
public:
    ProgressiveJpeg(int width, int height, int components, int first_sampling = 1) {
        bytes_ = std::string("\xFF\xD8", 2);
        segment('\xDB', std::string(1, '\0') + std::string(64, '\x01'));
        std::string frame{'\x08',           byte(height >> 8), byte(height),
                          byte(width >> 8), byte(width),       byte(components)};
        for (int c = 0; c < components; ++c) {
            const int sampling = c == 0 ? first_sampling : 1;
            frame += {byte(c + 1), byte(sampling * 16 + sampling), '\0'};
            // Blocks of this component alone, as a scan of it alone covers them.
            const auto blocks = [&](int size) { return (size * sampling / first_sampling + 7) / 8; };
            blocks_.push_back(static_cast<std::int64_t>(blocks(width)) * blocks(height));
        }
        segment('\xC2', frame);
        segment('\xC4', std::string(1, '\x00') + '\x01' + std::string(15, '\0') + '\x00');
        segment('\xC4', std::string(1, '\x10') + '\x01' + std::string(15, '\0') + '\xE0');
    }

    // The first DC scan of each component on its own; with `data`, a "no change" code for each block.
    ProgressiveJpeg& dc_scans(bool data) {
        for (std::size_t c = 0; c < blocks_.size(); ++c) {
            segment('\xDA', std::string{'\x01', byte(static_cast<int>(c) + 1), '\0', '\0', '\0', '\0'});
            if (data) {
                entropy_coded(std::string(static_cast<std::size_t>(blocks_[c]), '0'));
            }
        }
        return *this;
    }

    // `count` AC scans of component `component` (0 the first) whose every block is empty: a few
    // end-of-band runs each.
    ProgressiveJpeg& empty_ac_scans(int count, int component = 0) {
        std::string bits;
        for (std::int64_t covered = 0; covered < blocks_[static_cast<std::size_t>(component)];
             covered += 1 << 14) {
            bits += std::string(15, '0');  // the run code, then 14 extra bits: a run of 16384 blocks
        }
        for (int i = 0; i < count; ++i) {
            segment('\xDA', std::string{'\x01', byte(component + 1), '\x00', '\x01', '\x3F', '\x00'});
            entropy_coded(bits);
        }
        return *this;
    }

    std::string end() const { return bytes_ + std::string("\xFF\xD9", 2); }

private:
    static char byte(int value) { return static_cast<char>(value & 0xFF); }

    void segment(char marker, const std::string& payload) {
        const auto length = static_cast<int>(payload.size() + 2);
        bytes_ += {'\xFF', marker, byte(length >> 8), byte(length)};
        bytes_ += payload;
    }

    // Bits as '0'/'1' text, padded with ones, with a zero byte stuffed after every 0xFF.
    void entropy_coded(std::string bits) {
        bits.append((8 - bits.size() % 8) % 8, '1');
        for (std::size_t i = 0; i < bits.size(); i += 8) {
            const char value = byte(std::stoi(bits.substr(i, 8), nullptr, 2));
            bytes_ += value;
            if (value == '\xFF') {
                bytes_ += '\0';
            }
        }
    }

    std::vector<std::int64_t> blocks_;  // per component
    std::string bytes_;
};

class JpegBounds : public test::TempDirTest {
protected:
    std::string error_for(const std::string& name, const std::string& bytes) {
        const std::string file = write_file(name, bytes);
        std::optional<FingerprintRecord> record = process_single_file_threaded(file);
        if (!record || record->res_type != RecordType::error) {
            return "no error";
        }
        return record->message;
    }
};

TEST_F(JpegBounds, AHeaderClaimingMoreCoefficientMemoryThanAllowedIsRefused) {
    // 17,000 x 17,000 in three full-resolution components: 1.7 GB of coefficients, from 200 bytes.
    const std::string bomb = ProgressiveJpeg(17000, 17000, 3).dc_scans(false).end();
    ASSERT_LT(bomb.size(), 300U);
    const std::string message = error_for("bomb.jpg", bomb);
    EXPECT_NE(message.find("JPEG needs 1653 MiB to decode, more than the 1024 MiB allowed"), std::string::npos)
        << message;
}

TEST_F(JpegBounds, FilesOfTooManyScansAreRefused) {
    struct ScanCase {
        const char* name;
        int first_sampling;  // 4: each scan of the second component covers 1/18 of the blocks
        int scanned_component;
        int scans;
        const char* message;
    };
    const ScanCase cases[] = {
        // Thousands of cheap scans over a small part of the picture: the scan count stops it.
        {"many_scans.jpg", 4, 1, 5000, "JPEG has more than 200 scans"},
        // Fewer scans, each a pass over the whole picture: the work stops it.
        {"many_passes.jpg", 1, 0, 100, "JPEG scans cover the picture more than 16 times over"},
    };
    for (const ScanCase& c : cases) {
        const std::string bomb = ProgressiveJpeg(1024, 1024, c.first_sampling == 1 ? 1 : 3, c.first_sampling)
                                     .dc_scans(true)
                                     .empty_ac_scans(c.scans, c.scanned_component)
                                     .end();
        EXPECT_EQ(error_for(c.name, bomb), c.message) << c.name;
    }
}

TEST_F(JpegBounds, AScanWithoutItsDataIsDamage) {
    // Scans that stop at the next marker at once: libjpeg would fill them with grey.
    std::string bomb = ProgressiveJpeg(1024, 1024, 1).dc_scans(false).end();
    EXPECT_EQ(error_for("empty_scans.jpg", bomb), "Corrupt JPEG data: premature end of data segment");
}

TEST_F(JpegBounds, ProgressiveFilesWithinTheBoundsDecodeLikeTheirBaselineCopies) {
    test::write_image(path("baseline.jpg"), {1200, 900, 7}, "[Q=90]");
    test::write_image(path("progressive.jpg"), {1200, 900, 7}, "[Q=90,interlace]");
    // A valid file of a few more scans than usual, each empty, is still a picture.
    const std::string plain = ProgressiveJpeg(512, 512, 1).dc_scans(true).empty_ac_scans(12).end();
    FingerprintCache cache =
        build_cache({path("baseline.jpg"), path("progressive.jpg"), write_file("plain.jpg", plain)});
    ASSERT_TRUE(cache.errors.empty()) << cache.errors.front();
    const auto baseline = std::get<PerceptualHash>(cache.phash_cache.at(path("baseline.jpg")));
    const auto progressive = std::get<PerceptualHash>(cache.phash_cache.at(path("progressive.jpg")));
    EXPECT_LE(hamming_distance(baseline, progressive), 1);
    EXPECT_EQ(cache.stats_cache.at(path("plain.jpg"))->pixels, 512 * 512);
}

// A photograph and its copies as people make them: resized, converted to PNG or WebP. Each copy must
// stay within the Balanced threshold of the original, while other pictures and the mirror image stay
// far from it.
TEST_F(JpegBounds, ResizedAndConvertedCopiesHashCloseToTheirJpeg) {
    constexpr int BALANCED = 2;
    constexpr int FAR = 10;
    struct Photo {
        int width;
        int height;
    };
    const Photo photos[] = {{1600, 1200}, {1500, 1000}, {1200, 900}};
    std::vector<PerceptualHash> originals;
    for (std::size_t i = 0; i < std::size(photos); ++i) {
        const int seed = static_cast<int>(i) + 1;
        const std::string original = path("photo" + std::to_string(seed) + ".jpg");
        test::write_photo_like(original, photos[i].width, photos[i].height, seed);
        const vips::VImage decoded = vips::VImage::new_from_file(original.c_str());
        const std::string stem = path("photo" + std::to_string(seed));
        decoded.resize(0.9).jpegsave((stem + "_90.jpg").c_str(), vips::VImage::option()->set("Q", 90));
        decoded.resize(0.5).jpegsave((stem + "_50.jpg").c_str(), vips::VImage::option()->set("Q", 90));
        decoded.write_to_file((stem + ".png").c_str());
        decoded.webpsave((stem + ".webp").c_str(), vips::VImage::option()->set("Q", 90));
        test::write_photo_like(stem + "_mirror.jpg", photos[i].width, photos[i].height, seed, true);

        const auto hash = [](const std::string& file) {
            std::optional<FingerprintRecord> record = process_single_file_threaded(file);
            EXPECT_TRUE(record && record->res_type == RecordType::image) << file;
            return record && record->res_type == RecordType::image ? std::get<PerceptualHash>(record->h1)
                                                                   : PerceptualHash{};
        };
        originals.push_back(hash(original));
        for (const char* copy : {"_90.jpg", "_50.jpg", ".png", ".webp"}) {
            EXPECT_LE(hamming_distance(originals.back(), hash(stem + copy)), BALANCED) << stem + copy;
        }
        EXPECT_GE(hamming_distance(originals.back(), hash(stem + "_mirror.jpg")), FAR) << stem;
    }
    for (std::size_t i = 0; i < originals.size(); ++i) {
        for (std::size_t j = i + 1; j < originals.size(); ++j) {
            EXPECT_GE(hamming_distance(originals[i], originals[j]), FAR) << i << " and " << j;
        }
    }
}

// The bits in which two files' pHashes and dHashes differ, the larger of the two.
int distance(const std::string& a, const std::string& b) {
    const std::optional<FingerprintRecord> first = process_single_file_threaded(a);
    const std::optional<FingerprintRecord> second = process_single_file_threaded(b);
    EXPECT_TRUE(first && first->res_type == RecordType::image) << a;
    EXPECT_TRUE(second && second->res_type == RecordType::image) << b;
    if (!first || !second || first->res_type != RecordType::image || second->res_type != RecordType::image) {
        return 64;
    }
    return std::max(hamming_distance(std::get<PerceptualHash>(first->h1), std::get<PerceptualHash>(second->h1)),
                    hamming_distance(std::get<PerceptualHash>(first->h2), std::get<PerceptualHash>(second->h2)));
}

// A CMYK JPEG without a profile (plain inverted values, as most tools write them) and one tagged with a
// CMYK profile both look like the RGB picture they were made from.
TEST_F(JpegBounds, CmykPicturesHashLikeTheirRgbOriginal) {
    test::write_image(path("original.png"), {640, 480, 4});
    const vips::VImage rgb = vips::VImage::new_from_file(path("original.png").c_str());
    const auto save = [this](const vips::VImage& image, const std::string& name) {
        image.jpegsave(path(name).c_str(), vips::VImage::option()->set("Q", 90));
    };
    save(rgb, "rgb.jpg");
    // Ink is what light the paper lacks; no black.
    const vips::VImage inks = (255 - rgb)
                                  .bandjoin_const({0})
                                  .cast(VIPS_FORMAT_UCHAR)
                                  .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
    save(inks, "untagged_cmyk.jpg");
    save(rgb.icc_transform("cmyk"), "tagged_cmyk.jpg");
    ASSERT_EQ(vips::VImage::new_from_file(path("untagged_cmyk.jpg").c_str()).bands(), 4);
    ASSERT_FALSE(vips::VImage::new_from_file(path("untagged_cmyk.jpg").c_str()).get_typeof("icc-profile-data"));
    ASSERT_TRUE(vips::VImage::new_from_file(path("tagged_cmyk.jpg").c_str()).get_typeof("icc-profile-data"));

    // Balanced allows 2 bits.
    EXPECT_LE(distance(path("rgb.jpg"), path("untagged_cmyk.jpg")), 2);
    EXPECT_LE(distance(path("rgb.jpg"), path("tagged_cmyk.jpg")), 2);
}

}  // namespace
}  // namespace pairwick
