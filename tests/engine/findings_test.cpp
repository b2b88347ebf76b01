#include <string>
#include <vector>

#include "matching/findings.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

// Paths of the selection's items, and their kept files.
std::vector<std::string> paths_of(const std::vector<ActionItem>& items) {
    std::vector<std::string> paths;
    for (const ActionItem& item : items) {
        paths.push_back(item.path + " <- " + item.kept);
    }
    return paths;
}

// A result as the matcher leaves it when a better file displaces a keeper: "a" kept "b" until "c"
// came and took "a" and "d" as its copies. One review group: "r" with candidates "x" and "y".
ScanResult displaced_keeper_result() {
    ScanResult result;
    result.dup_groups.insert({"a", {"a", {"b"}}});
    result.dup_groups.insert({"c", {"c", {"a", "d"}}});
    result.duplicates = {"b", "a", "d"};
    result.review_groups.insert({"r", {"r", {"x", "y"}}});
    result.review = {{"x", "r"}, {"y", "r"}};
    // pixels, size, modification time
    const struct {
        const char* path;
        FileStats stats;
    } files[] = {{"a", {100, 50, 30.0}}, {"b", {100, 40, 10.0}}, {"c", {200, 60, 20.0}}, {"d", {100, 90, 40.0}},
                 {"r", {300, 10, 50.0}}, {"x", {300, 20, 5.0}},  {"y", {400, 5, 60.0}}};
    for (const auto& file : files) {
        result.scanned.insert(file.path, {file.stats, {}});
    }
    return result;
}

TEST(Findings, GroupsJoinedByADisplacedKeeperShowTheFileReallyKept) {
    const ScanResult result = displaced_keeper_result();
    EXPECT_EQ(really_kept(result, "a"), "c");
    const Findings findings = findings_of(result);
    ASSERT_EQ(findings.groups.size(), 2U);
    EXPECT_EQ(findings.groups[0].files, (PathList{"c", "a", "b", "d"}));
    EXPECT_EQ(findings.groups[0].move, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(findings.groups[1].kind, GroupKind::review);
    EXPECT_EQ(findings.groups[1].files, (PathList{"r", "x", "y"}));

    // Unchanged, the findings act on exactly the scan's lists, in the scan's order.
    const ActionSelection chosen = selection_of(findings, result, true, true);
    const ActionSelection scans = default_selection(result, true, true);
    ASSERT_EQ(chosen.duplicates.size(), scans.duplicates.size());
    for (std::size_t i = 0; i < scans.duplicates.size(); ++i) {
        EXPECT_EQ(chosen.duplicates[i].path, scans.duplicates[i].path);
    }
    EXPECT_EQ(paths_of(chosen.review), paths_of(scans.review));
}

// Whatever is clicked, in whatever order, a group keeps a file.
TEST(Findings, TheLastFileOfAGroupIsAlwaysKept) {
    const struct {
        std::size_t file;
        bool move;
        bool accepted;
    } attempts[] = {{0, true, false}, {1, false, true}, {1, true, true},  {2, true, true},
                    {3, true, true},  {0, true, false}, {9, true, false}, {3, false, true}};
    FindingGroup group = findings_of(displaced_keeper_result()).groups[0];
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(std::to_string(attempt.file) + (attempt.move ? " move" : " keep"));
        EXPECT_EQ(set_move(group, attempt.file, attempt.move), attempt.accepted);
        EXPECT_FALSE(group.move[group.keeper]);
    }
    keep_instead(group, 2);
    EXPECT_EQ(group.keeper, 2U);
    EXPECT_EQ(group.move, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(set_move(group, 2, true));
}

TEST(Findings, RulesChooseTheKeeperOfEveryGroup) {
    const ScanResult result = displaced_keeper_result();
    const struct {
        KeepRule rule;
        Path folder;
        Path duplicates_keeper;
        Path review_keeper;
    } cases[] = {
        {KeepRule::oldest, {}, "b", "x"},
        {KeepRule::largest, {}, "d", "x"},
        {KeepRule::most_pixels, {}, "c", "y"},  // ties keep the current keeper
        {KeepRule::in_folder, "/nowhere", "c", "r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        Findings findings = findings_of(result);
        keep_by_rule(findings, result, c.rule, c.folder);
        EXPECT_EQ(findings.groups[0].files[findings.groups[0].keeper], c.duplicates_keeper);
        EXPECT_EQ(findings.groups[1].files[findings.groups[1].keeper], c.review_keeper);
    }

    ScanResult in_folders;
    in_folders.dup_groups.insert({"/p/a.jpg", {"/p/a.jpg", {"/p/phone/a.jpg", "/p/phone2/a.jpg"}}});
    in_folders.duplicates = {"/p/phone/a.jpg", "/p/phone2/a.jpg"};
    Findings findings = findings_of(in_folders);
    EXPECT_EQ(keep_by_rule(findings, in_folders, KeepRule::in_folder, "/p/phone2"), 1U);
    EXPECT_EQ(findings.groups[0].files[findings.groups[0].keeper], "/p/phone2/a.jpg");
}

TEST(Findings, TheSelectionMovesExactlyTheChosenFiles) {
    const ScanResult result = displaced_keeper_result();
    Findings findings = findings_of(result);
    set_move(findings.groups[0], 2, false);  // keep "b" too
    keep_instead(findings.groups[0], 3);     // keep "d" instead of "c"
    set_move(findings.groups[1], 2, false);  // keep the candidate "y"
    const ActionSelection chosen = selection_of(findings, result, true, true);
    EXPECT_EQ(paths_of(chosen.duplicates), (std::vector<std::string>{"a <- d", "c <- d"}));
    EXPECT_EQ(paths_of(chosen.review), (std::vector<std::string>{"x <- r"}));
    EXPECT_TRUE(selection_of(findings, result, false, true).duplicates.empty());
}

TEST(Findings, HashDistanceIsTheBitsInWhichTwoPicturesDiffer) {
    ScanResult result;
    result.scanned.insert("p1", {{}, {}, 0b1011, 0xF0, false});
    result.scanned.insert("p2", {{}, {}, 0b0001, 0xF3, false});
    result.scanned.insert("clip", {{}, {}, 7, 7, true});
    const std::optional<HashDistance> apart = hash_distance(result, "p1", "p2");
    ASSERT_TRUE(apart.has_value());
    EXPECT_EQ(apart->p, 2);
    EXPECT_EQ(apart->d, 2);
    // A video's digest has no distance, and neither has a file the scan did not see.
    EXPECT_FALSE(hash_distance(result, "p1", "clip").has_value());
    EXPECT_FALSE(hash_distance(result, "p1", "elsewhere").has_value());
}

}  // namespace
}  // namespace pairwick::test
