// The engine's one way with path text: every module splits, joins and compares paths through it.
#include <gtest/gtest.h>

#include "paths/path_text.h"

namespace pairwick {
namespace {

TEST(PathText, SplitsAndJoinsByTheLastSlash) {
    const struct {
        std::string path;
        std::string folder;  // folder_of
        std::string name;    // name_of
        // Differs from folder_of only for a path with no slash: "a.jpg" and "" give "." here,
        // where folder_of gives an empty string.
        std::string split_folder;
    } cases[] = {
        {"/photos/2019/a.jpg", "/photos/2019", "a.jpg", "/photos/2019"},
        {"/a.jpg", "/", "a.jpg", "/"},
        {"a.jpg", "", "a.jpg", "."},
        {"2019/a.jpg", "2019", "a.jpg", "2019"},
        {"/photos/", "/photos", "", "/photos"},
        {"", "", "", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folder_of(c.path), c.folder);
        EXPECT_EQ(name_of(c.path), c.name);
        EXPECT_EQ(split_path(c.path).folder, c.split_folder);
        EXPECT_EQ(split_path(c.path).name, c.name);
    }
    // A slash is added only when the folder is neither empty nor already ends in one, so "/" gives
    // "/a.jpg" and an empty folder leaves the name relative.
    EXPECT_EQ(join_path("/photos", "a.jpg"), "/photos/a.jpg");
    EXPECT_EQ(join_path("/photos/", "a.jpg"), "/photos/a.jpg");
    EXPECT_EQ(join_path("/", "a.jpg"), "/a.jpg");
    EXPECT_EQ(join_path("", "a.jpg"), "a.jpg");
    EXPECT_EQ(without_trailing_slashes("photos/"), "photos");
    EXPECT_EQ(without_trailing_slashes("/photos//"), "/photos");
    // The root keeps one slash, since stripping both would turn an absolute path into an empty
    // one.
    EXPECT_EQ(without_trailing_slashes("//"), "/");
    EXPECT_EQ(without_trailing_slashes(""), "");
}

TEST(PathText, IsUnderComparesWholeComponents) {
    const struct {
        std::string path;
        std::string folder;
        // A folder counts as under itself, and an empty folder holds nothing. "/a/bc/d.jpg" starts
        // with the text "/a/b", but the next character is "c", not a slash, so a plain prefix test
        // would wrongly accept it.
        bool under;
    } cases[] = {
        {"/a/b/c.jpg", "/a/b", true},  {"/a/b", "/a/b", true}, {"/a/bc/d.jpg", "/a/b", false},
        {"/a/b/c.jpg", "/a/b/", true}, {"/a", "/", true},      {"a/b", "/", false},
        {"/a/b", "", false},           {"/a", "/a/b", false},  {"photos/2019/x", "photos", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_under(c.path, c.folder), c.under) << c.path << " under " << c.folder;
    }
}

}  // namespace
}  // namespace pairwick
