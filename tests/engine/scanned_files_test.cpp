#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick {
namespace {

ScannedFile file_of_size(std::int64_t size) {
    ScannedFile file;
    file.stats.size = size;
    return file;
}

// Enough paths to fill several blocks and grow the slots many times, one longer than a block, and
// names that differ only at their ends.
std::vector<Path> many_paths() {
    std::vector<Path> paths;
    for (int i = 0; i < 5000; ++i) {
        paths.push_back("/photos/2019/summer/IMG_" + std::to_string(i) + ".jpg");
    }
    paths.push_back("/deep/" + std::string(70'000, 'a') + ".jpg");
    paths.push_back("");
    return paths;
}

TEST(ScannedFiles, FindsEveryPathNotedOnceInTheOrderNoted) {
    const std::vector<Path> paths = many_paths();
    ScannedFiles scanned;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ASSERT_TRUE(scanned.insert(paths[i], file_of_size(static_cast<std::int64_t>(i))));
    }
    // A path noted again keeps what was noted first.
    EXPECT_FALSE(scanned.insert(paths[7], file_of_size(-1)));
    ASSERT_EQ(scanned.size(), paths.size());

    const ScannedFiles copy = scanned;
    for (const ScannedFiles* files : {static_cast<const ScannedFiles*>(&scanned), &copy}) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const ScannedFile* found = files->find(paths[i]);
            ASSERT_NE(found, nullptr) << paths[i].substr(0, 40);
            EXPECT_EQ(found->stats.size, static_cast<std::int64_t>(i));
        }
        EXPECT_EQ(files->find("/photos/2019/summer/IMG_5000.jpg"), nullptr);
        EXPECT_EQ(files->find("/photos/2019/summer/IMG_1.jp"), nullptr);
        EXPECT_THROW((void)files->at("/elsewhere.jpg"), std::out_of_range);
        std::size_t number = 0;
        for (const auto& [path, file] : *files) {
            EXPECT_EQ(path, paths[number]);
            EXPECT_EQ(file.stats.size, static_cast<std::int64_t>(number));
            ++number;
        }
        EXPECT_EQ(number, paths.size());
    }

    // What an action learns of a file changes it in place.
    scanned.find(paths[3])->stats.size = 42;
    EXPECT_EQ(scanned.at(paths[3]).stats.size, 42);
    EXPECT_EQ(copy.at(paths[3]).stats.size, 3);
}

}  // namespace
}  // namespace pairwick
