// The fingerprints of a few generated pictures, bit for bit. A change to decoding or hashing that
// changes them must also raise FINGERPRINT_METHOD, or the fingerprint store would go on handing back
// fingerprints made the old way for every unchanged file.
#include <cstdio>
#include <string>
#include <variant>

#include "fingerprints/fingerprint.h"
#include "fingerprints/fingerprint_store.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

class FingerprintMethod : public TempDirTest {};

std::string hex(std::uint64_t bits) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

TEST_F(FingerprintMethod, PinsTheFingerprintsOfGeneratedPictures) {
    const struct {
        std::string file;
        ImageSpec picture;
        std::string phash;
        std::string dhash;
    } cases[] = {
        {"photo.jpg", {320, 240, 1}, "033ff2e5c281f385", "f9d63c8b562cf957"},
        {"drawing.png", {300, 200, 2}, "dfd5ca9da2087509", "ad356ab65a922d4a"},
        {"scan.tiff", {256, 256, 3}, "b06a70e564a57de1", "7bc5156295142aa7"},
        // Smaller than the hash box, read once; larger, shrunk while read.
        {"small.webp", {200, 150, 4}, "c8c50d58ba69d397", "2c694b5bd9b38696"},
        {"large.webp", {400, 300, 5}, "a8e6a8c818f1fda9", "55555555d5619aaa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write_image(path(c.file), c.picture);
        const std::optional<FingerprintRecord> record = process_single_file_threaded(path(c.file));
        ASSERT_TRUE(record.has_value());
        ASSERT_EQ(record->res_type, RecordType::image) << record->message;
        EXPECT_EQ(hex(std::get<PerceptualHash>(record->h1).bits), c.phash)
            << "the pHash changed: raise FINGERPRINT_METHOD (now " << FINGERPRINT_METHOD << ") and update this";
        EXPECT_EQ(hex(std::get<PerceptualHash>(record->h2).bits), c.dhash)
            << "the dHash changed: raise FINGERPRINT_METHOD (now " << FINGERPRINT_METHOD << ") and update this";
    }
}

}  // namespace
}  // namespace pairwick::test
