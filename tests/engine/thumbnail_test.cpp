/*
 * Checks make_thumbnail on generated pictures and on files that cannot be read, then
 * ThumbnailCache by itself. The first two tests write real files in a temp folder and expect
 * either a picture or an error text. The cache test uses made-up paths and blank pictures, and its
 * steps build on each other: each put or find can change which entry goes next.
 */
#include <sys/stat.h>

#include <memory>
#include <string>

#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

using Thumbnails = TempDirTest;

TEST_F(Thumbnails, EveryKindTheScanReadsComesOutInColourWithinTheBox) {
    // The longer side comes down to 128 and the other follows: 640 x 480 is divided by 5 to give
    // 128 x 96, and 300 x 600 gives 64 x 128.
    const struct {
        std::string file;
        ImageSpec picture;
        int width;
        int height;
    } cases[] = {
        {"wide.jpg", {640, 480, 1}, 128, 96},    {"tall.png", {300, 600, 2}, 64, 128},
        {"small.webp", {100, 50, 3}, 100, 50},  // never enlarged
        {"photo.tiff", {256, 256, 4}, 128, 128}, {"phone.heic", {400, 300, 5}, 128, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write_image(path(c.file), c.picture);
        const Thumbnail thumbnail = make_thumbnail(path(c.file), 128);
        ASSERT_TRUE(thumbnail.error.empty()) << thumbnail.error;
        EXPECT_EQ(thumbnail.image.width, c.width);
        EXPECT_EQ(thumbnail.image.height, c.height);
        EXPECT_EQ(thumbnail.width, c.picture.width) << "the picture's own size, not the thumbnail's";
        EXPECT_EQ(thumbnail.height, c.picture.height);
        ASSERT_EQ(thumbnail.image.rgb.size(), static_cast<std::size_t>(c.width * c.height * 3));
        bool coloured = false;
        for (std::size_t i = 0; i + 2 < thumbnail.image.rgb.size() && !coloured; i += 3) {
            // One pixel whose red and green differ is enough, and the loop ends there; a gray
            // picture has none.
            coloured = thumbnail.image.rgb[i] != thumbnail.image.rgb[i + 1];
        }
        EXPECT_TRUE(coloured) << "the thumbnail came out gray";
    }
}

TEST_F(Thumbnails, AFileThatCannotBeReadGivesItsErrorNotAPicture) {
    write_image(path("good.jpg"), {640, 480, 1});
    const std::string bytes = read_file(path("good.jpg"));
    // The first half is kept, so the file still begins as a proper JPEG and fails only further in.
    write_file("cut.jpg", bytes.substr(0, bytes.size() / 2));
    write_file("text.png", "not a picture at all");
    // Opening a pipe to read normally waits for a writer, and there is none here, so reading it
    // like a file could hang the test.
    ASSERT_EQ(::mkfifo(path("pipe.jpg").c_str(), 0600), 0);
    const struct {
        std::string file;
        std::string message;
    } cases[] = {{"cut.jpg", ""},
                 {"text.png", "unsupported image format"},
                 {"pipe.jpg", "a FIFO"},
                 {"missing.jpg", "No such file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Thumbnail thumbnail = make_thumbnail(path(c.file), 128);
        EXPECT_FALSE(thumbnail.error.empty());
        EXPECT_NE(thumbnail.error.find(c.message), std::string::npos) << thumbnail.error;
        EXPECT_TRUE(thumbnail.image.rgb.empty());
    }
}

TEST(ThumbnailCacheTest, TheLeastRecentlyUsedGoFirstAndTheBoundHolds) {
    const auto picture = [](int side) {
        auto thumbnail = std::make_shared<Thumbnail>();
        thumbnail->image = {side, side, std::vector<unsigned char>(static_cast<std::size_t>(side * side * 3))};
        return thumbnail;
    };
    // A 100 x 100 picture takes 30000 bytes of pixels: two make 60000, three would make 90000.
    ThumbnailCache cache(70000);  // room for two 100 x 100 thumbnails, not three
    cache.put("/a.jpg", 128, picture(100));
    cache.put("/b.jpg", 128, picture(100));
    EXPECT_TRUE(cache.find("/a.jpg", 128));  // "a" is now the more recently used
    // Something has to go to make room, and since "a" was just looked up, that is "b".
    cache.put("/c.jpg", 128, picture(100));
    EXPECT_TRUE(cache.find("/a.jpg", 128));
    EXPECT_FALSE(cache.find("/b.jpg", 128));
    EXPECT_TRUE(cache.find("/c.jpg", 128));
    EXPECT_FALSE(cache.find("/c.jpg", 256)) << "another box is another thumbnail";
    EXPECT_LE(cache.bytes(), 70000U);

    // 200 * 200 * 3 = 120000 bytes, more than the whole bound, so no removal could make it fit.
    cache.put("/huge.jpg", 128, picture(200));
    EXPECT_FALSE(cache.find("/huge.jpg", 128));
    EXPECT_TRUE(cache.find("/a.jpg", 128)) << "a thumbnail too large to keep must not empty the cache";
}

}  // namespace
}  // namespace pairwick::test
