// Whole scans: a duplicate is a copy of the file kept, never a different picture or clip that shares
// its fingerprint, and no action takes every copy of a picture out of the tree.
#include <gtest/gtest.h>
#include <vips/vips8>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick {
namespace {

namespace fs = std::filesystem;
using test::contains;

class Copies : public test::TempDirTest {
protected:
    ScanResult scan(int threshold) const {
        ScanOptions options;
        options.use_fingerprint_store = false;
        return run_cleaner(root.string(), threshold, nullptr, options);
    }
    // The picture with a dark mark over a few per cent of it (another page of one template, the same
    // scene with something added) or, smaller, over a letter's worth of it. Its hashes barely move.
    void write_marked(const std::string& from, const std::string& to, int width = 36, int height = 14) const {
        vips::VImage picture = vips::VImage::new_from_file(path(from).c_str()).copy_memory();
        picture.draw_rect(std::vector<double>{15, 15, 15}, 300, 200, width, height,
                          vips::VImage::option()->set("fill", true));
        picture.jpegsave(path(to).c_str(), vips::VImage::option()->set("Q", 95));
    }
};

TEST_F(Copies, PicturesThatOnlyShareFingerprintsAreForReviewAndTheirCopiesStay) {
    test::write_photo_like(path("photo.jpg"), 640, 480, 5);
    write_marked("photo.jpg", "marked.jpg");
    fs::create_directories(root / "backup");
    fs::copy_file(path("marked.jpg"), path("backup/marked.jpg"));
    fs::copy_file(path("photo.jpg"), path("backup/photo.jpg"));
    write_marked("photo.jpg", "lettered.jpg", 2, 4);
    const ScanResult result = scan(2);
    // The true copies are duplicates; the marked pictures, though their fingerprints match, are not.
    ASSERT_EQ(result.duplicates.size(), 2U);
    EXPECT_FALSE(contains(result.duplicates, path("lettered.jpg")));
    EXPECT_TRUE(contains(result.duplicates, path("backup/photo.jpg")) ||
                contains(result.duplicates, path("photo.jpg")));
    EXPECT_TRUE(contains(result.duplicates, path("backup/marked.jpg")) ||
                contains(result.duplicates, path("marked.jpg")));
    // The two copies of the marked picture are one candidate and its duplicate, not two candidates.
    ASSERT_EQ(result.review.size(), 2U);
    EXPECT_TRUE(std::any_of(result.review.begin(), result.review.end(), [&](const auto& pair) {
        return pair.first == path("lettered.jpg") || pair.second == path("lettered.jpg");
    }));

    ActionRequest request;
    request.kind = ActionKind::trash;
    request.selection = default_selection(result, true, true);
    request.log_folder = path("logs");
    fs::create_directories(request.log_folder);
    const ActionReport report = run_action(result, request);
    EXPECT_EQ(report.ending, ActionEnding::done) << report.message;
    // The log says why each copy went and the other file stayed.
    std::ifstream log_file(report.log_path);
    const std::string log((std::istreambuf_iterator<char>(log_file)), std::istreambuf_iterator<char>());
    const Path& copy = result.dup_groups.begin()->second.moved.front();
    const Path& kept = result.dup_groups.begin()->second.master;
    EXPECT_NE(log.find("===== WHY THE KEPT FILE IS KEPT =====\n\n--- GROUP 1 ---\n- " + copy + ": " +
                       why_not_kept(result, copy, kept) + "\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(path("marked.jpg")) || fs::exists(path("backup/marked.jpg")))
        << "the trash took every copy of the marked picture";
    EXPECT_TRUE(fs::exists(path("photo.jpg")) || fs::exists(path("backup/photo.jpg")));
}

// Two clips with the same first 10 MiB are one clip only when the rest is the same too.
TEST_F(Copies, ClipsThatDifferAfterTheirFirstTenMebibytesAreForReview) {
    const std::string start(static_cast<std::size_t>(MEDIA_DIGEST_BYTES), 'v');
    write_file("clip.mp4", start + "ending one");
    write_file("copy/clip.mp4", start + "ending one");
    write_file("longer cut.mp4", start + "ending two");
    for (int threshold : {0, 2}) {
        const ScanResult result = scan(threshold);
        EXPECT_EQ(result.duplicates.size(), 1U) << threshold;
        ASSERT_EQ(result.review.size(), 1U) << threshold;
        EXPECT_EQ(result.review[0].first, path("longer cut.mp4"));
    }
}

}  // namespace
}  // namespace pairwick
