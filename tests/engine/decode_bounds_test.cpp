// Files of a few bytes to a few megabytes that claim pictures costing gigabytes or seconds to decode:
// each is refused before decoding, with a message that says why, and the same kinds of file made small
// still decode.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "fingerprints/fingerprint.h"
#include "hostile_images.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick {
namespace {

namespace hostile = pairwick::hostile;

struct MadeFile {
    const char* name;
    std::function<void(const std::string& file)> make;
    std::string expected;  // a part of the error line, or empty for a picture that decodes
    std::int64_t pixels = 0;
};

class DecodeBounds : public test::TempDirTest {};

TEST_F(DecodeBounds, CostlyPicturesAreRefusedAndSmallOnesOfTheSameKindDecode) {
    const MadeFile files[] = {
        // Every cell of a 31 x 31 grid shows one 512 x 512 tile: 15,872 x 15,872 pixels from 8 KB.
        {"grid of one tile.heic",
         [](const std::string& f) { hostile::write_heif_grid_of_one_tile(f, 31, 31, 512); },
         "HEIF needs 2883 MiB to decode, more than the 1024 MiB allowed"},
        {"grid of small tiles.heic",
         [](const std::string& f) { hostile::write_heif_grid_of_one_tile(f, 255, 255, 64); },
         "HEIF needs 3048 MiB to decode"},
        // Within the memory bound, yet libheif would decode the one tile 324 times: 85 megapixels.
        {"grid at the memory bound.heic",
         [](const std::string& f) { hostile::write_heif_grid_of_one_tile(f, 18, 18, 512); },
         "HEIF grid of 324 cells shows only 1 stored tile: 80 megapixels decoded again, more than the 16 allowed"},
        {"small grid.heic", [](const std::string& f) { hostile::write_heif_grid_of_one_tile(f, 2, 3, 64); }, "",
         std::int64_t{128} * 192},
        {"huge canvas.webp", [](const std::string& f) { hostile::write_animated_webp(f, 16383); },
         "WebP animation canvas too large: 268402689 pixels"},
        {"small canvas.webp", [](const std::string& f) { hostile::write_animated_webp(f, 64); }, "",
         std::int64_t{64} * 64},
        {"many pages.tiff", [](const std::string& f) { hostile::write_tiff_of_pages(f, 1001); },
         "TIFF has more than 1000 pages"},
        {"few pages.tiff", [](const std::string& f) { hostile::write_tiff_of_pages(f, 1000); }, "", 1},
        // 2.3 MB of zeros that claim 2.4 GB of 16-bit samples.
        {"zeros.png", [](const std::string& f) { hostile::write_png_of_zeros(f, 20000, 15000, 4, 16); },
         "PNG needs 2288 MiB to decode, more than the 1024 MiB allowed"},
        {"small zeros.png", [](const std::string& f) { hostile::write_png_of_zeros(f, 300, 200, 4, 16); }, "",
         std::int64_t{300} * 200},
    };
    for (const MadeFile& made : files) {
        SCOPED_TRACE(made.name);
        const std::string file = path(made.name);
        made.make(file);
        const std::optional<FingerprintRecord> record = process_single_file_threaded(file);
        ASSERT_TRUE(record.has_value());
        if (made.expected.empty()) {
            EXPECT_EQ(record->res_type, RecordType::image) << record->message;
            ASSERT_TRUE(record->stats.has_value());
            EXPECT_EQ(record->stats->pixels, made.pixels);
            continue;
        }
        ASSERT_EQ(record->res_type, RecordType::error);
        EXPECT_NE(record->message.find(made.expected), std::string::npos) << record->message;
        // The window's thumbnails go by the same bounds.
        const Thumbnail thumbnail = make_thumbnail(file, 96);
        EXPECT_NE(thumbnail.error.find(made.expected), std::string::npos) << thumbnail.error;
    }
}

}  // namespace
}  // namespace pairwick
