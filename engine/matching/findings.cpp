// The groups as the user sees and changes them before acting.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_map>

#include "fingerprints/perceptual_hash.h"
#include "matching/findings.h"
#include "matching/match_pass.h"
#include "paths/path_text.h"
#include "photo_tool_v16.h"

namespace pairwick {

namespace {

// A file below `folder` (the folder itself holds none).
bool inside(const Path& path, const Path& folder) {
    return path.size() > folder.size() && is_under(path, folder);
}

// Null when the scan has no entry for the path. Otherwise the pointer reaches into result.scanned,
// so use it only while that map is unchanged.
const FileStats* stats_of(const ScanResult& result, const Path& path) {
    const auto found = result.scanned.find(path);
    return found == nullptr ? nullptr : &found->stats;
}

// How well `stats` fits `rule`: higher is better.
double fitness(const FileStats& stats, KeepRule rule) {
    switch (rule) {
        case KeepRule::oldest:
            // Negated so that an earlier date scores higher: dates 100 and 200 give -100 and -200,
            // and the file of date 100 wins.
            return -stats.mod_date;
        case KeepRule::largest:
            return static_cast<double>(stats.size);
        case KeepRule::most_pixels:
            return static_cast<double>(stats.pixels);
        case KeepRule::in_folder:
            // A folder gives no measure to compare; best_by_rule settles this rule before it calls
            // fitness.
            break;
    }
    return 0.0;
}

bool is_protected_file(const FindingGroup& group, std::size_t file) {
    // The flags may be shorter than the file list, or empty before note_protected has run; a file
    // without a flag counts as unprotected.
    return file < group.in_protected_folder.size() && group.in_protected_folder[file];
}

bool has_moved(const FindingGroup& group, std::size_t file) {
    // An empty destination means the file is still in its place.
    return file < group.moved_to.size() && !group.moved_to[file].empty();
}

// A group that holds protected files keeps one of them, so a rule may only choose among those.
bool may_keep(const FindingGroup& group, std::size_t file, bool protected_only) {
    // A file already moved away is out under every rule, protected or not.
    return !has_moved(group, file) && (!protected_only || is_protected_file(group, file));
}

// Gives the index of the file the rule would keep. No value means the group is left alone: no
// eligible file lies in the folder, or the scan has no stats for the keeper. When no file may be
// kept under a measuring rule, the present keeper comes back, which keep_by_rule reads as no
// change.
std::optional<std::size_t> best_by_rule(const FindingGroup& group, const ScanResult& result, KeepRule rule,
                                        const Path& folder) {
    const bool protected_only = std::find(group.in_protected_folder.begin(), group.in_protected_folder.end(),
                                          true) != group.in_protected_folder.end();
    if (rule == KeepRule::in_folder) {
        // The present keeper is tried first, so a group that already satisfies the rule stays as
        // it is. With files 0 and 2 in the folder and keeper 2, the answer is 2, not 0.
        if (inside(group.files[group.keeper], folder) && may_keep(group, group.keeper, protected_only)) {
            return group.keeper;
        }
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            if (inside(group.files[i], folder) && may_keep(group, i, protected_only)) {
                return i;
            }
        }
        return std::nullopt;
    }
    const FileStats* keeper_stats = stats_of(result, group.files[group.keeper]);
    if (keeper_stats == nullptr) {
        return std::nullopt;
    }
    std::size_t best = group.keeper;
    double best_fit = fitness(*keeper_stats, rule);
    if (!may_keep(group, group.keeper, protected_only)) {
        // A keeper that may not stay gets the lowest possible fit, so any eligible file with a
        // finite fit beats it, even one that measures worse.
        best_fit = -std::numeric_limits<double>::infinity();
    }
    for (std::size_t i = 0; i < group.files.size(); ++i) {
        const FileStats* stats = stats_of(result, group.files[i]);
        // Strictly greater, so a tie leaves the present keeper, and among equal challengers the
        // first in the group wins. With sizes 700, 500, 700 and keeper 1, file 0 is taken and file
        // 2 does not replace it.
        if (stats != nullptr && may_keep(group, i, protected_only) && fitness(*stats, rule) > best_fit) {
            best = i;
            best_fit = fitness(*stats, rule);
        }
    }
    return best;
}

// Where each file of the given kind stands: its group and whether it is chosen to move.
std::unordered_map<std::string_view, std::pair<const FindingGroup*, bool>> choices(const Findings& findings,
                                                                                   GroupKind kind) {
    // The keys are views of paths held in the findings and the values point at their groups, so
    // the map must not outlive the findings or any change to their lists.
    std::unordered_map<std::string_view, std::pair<const FindingGroup*, bool>> chosen;
    for (const FindingGroup& group : findings.groups) {
        if (group.kind != kind) {
            continue;
        }
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            // emplace keeps the first entry, so a path that stands in several groups of this kind
            // is answered for by the first of them.
            chosen.emplace(group.files[i], std::make_pair(&group, static_cast<bool>(group.move[i])));
        }
    }
    return chosen;
}

// The scan's list first, in its order, keeping what is still chosen; then files chosen since (former
// keepers), in group order.
void select_kind(const Findings& findings, const ScanResult& result, GroupKind kind,
                 const std::vector<Path>& scan_order, std::vector<ActionItem>& items) {
    const auto chosen = choices(findings, kind);
    // Shared by both passes below, so a path is listed once even if it stands in the scan's list
    // and in several groups.
    std::set<std::string_view> taken;
    for (const Path& path : scan_order) {
        const auto found = chosen.find(path);
        if (found != chosen.end() && found->second.second && !is_protected(result, path) &&
            taken.insert(path).second) {
            const FindingGroup& group = *found->second.first;
            // Paired with the keeper of the moment, which may differ from the one the scan chose.
            items.push_back({path, group.files[group.keeper]});
        }
    }
    for (const FindingGroup& group : findings.groups) {
        if (group.kind != kind) {
            continue;
        }
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            // Picks up what scan_order lacks, such as a scan keeper that keep_instead has since
            // marked to move.
            if (group.move[i] && !is_protected_file(group, i) && taken.insert(group.files[i]).second) {
                items.push_back({group.files[i], group.files[group.keeper]});
            }
        }
    }
}

// Who displaced whom: each file a duplicate group moved, and that group's master. Made once for a
// whole result, so following every group's chain costs one lookup a step.
class KeeperChains {
public:
    // Holds views and pointers into result.dup_groups, so the result must outlive this object and
    // stay unchanged meanwhile.
    explicit KeeperChains(const ScanResult& result) {
        for (const auto& entry : result.dup_groups) {
            for (const Path& moved : entry.second.moved) {
                // If two groups moved the same file, the master of the first one met counts.
                displaced_by_.emplace(moved, &entry.second.master);
            }
        }
    }

    // Follows the displacements until a file that no group moved. If one group moved A for B and
    // another moved B for C, both A and B lead to C, and C leads to itself.
    Path kept(const Path& master) const {
        // A chain never loops in a matcher's result; the set guards against a result made otherwise.
        std::set<std::string_view> seen{master};
        const Path* kept = &master;
        for (auto next = displaced_by_.find(*kept); next != displaced_by_.end();
             next = displaced_by_.find(*kept)) {
            // With A displaced by B and B by A, the walk from A reaches B, finds A already seen
            // and stops at B.
            if (!seen.insert(*next->second).second) {
                break;
            }
            kept = next->second;
        }
        return *kept;
    }

private:
    std::unordered_map<std::string_view, const Path*> displaced_by_;
};

}  // namespace

// Builds the whole table for a single answer; for many masters, really_kept_all builds it once.
Path really_kept(const ScanResult& result, const Path& master) {
    return KeeperChains(result).kept(master);
}

// One entry for each duplicate group, in the map's order. Groups whose chains end at the same file
// repeat that file.
PathList really_kept_all(const ScanResult& result) {
    const KeeperChains chains(result);
    PathList kept;
    kept.reserve(result.dup_groups.size());
    for (const auto& entry : result.dup_groups) {
        kept.push_back(chains.kept(entry.second.master));
    }
    return kept;
}

// A path the scan has no entry for counts as unprotected.
bool is_protected(const ScanResult& result, const Path& path) {
    const FileStats* stats = stats_of(result, path);
    return stats != nullptr && stats->in_protected_folder;
}

bool FindingGroup::all_protected() const {
    // Without the emptiness test, a group whose flags are not filled in yet would pass as wholly
    // protected, since no false is found in an empty list.
    return !in_protected_folder.empty() &&
           std::find(in_protected_folder.begin(), in_protected_folder.end(), false) == in_protected_folder.end();
}

// The first difference found gives the reason, so the order of the tests matters: pixels, then the
// rules for two sampled videos, then those for differing formats, then size and date. The "but
// displaced" texts cover a copy that looks better on that point and yet was not kept.
std::string reason_not_kept(const FileStats& copy, const FileStats& kept) {
    if (copy.pixels != kept.pixels) {
        return copy.pixels < kept.pixels ? "fewer pixels" : "more pixels, but displaced";
    }
    if (both_sampled_videos(copy, kept)) {
        // Lengths that differ by no more than the tolerance count as equal, and the next test
        // decides.
        if (std::abs(copy.duration - kept.duration) > VIDEO_LENGTH_TIE_SECONDS) {
            return copy.duration < kept.duration ? "shorter" : "longer, but displaced";
        }
        if (copy.camera != kept.camera) {
            return kept.camera ? "no camera data" : "camera data, but displaced";
        }
        if (copy.mod_date != kept.mod_date) {
            return copy.mod_date > kept.mod_date ? "newer" : "older, but displaced";
        }
        return copy.size < kept.size ? "smaller file" : "the same file";
    }
    if (in_other_formats(copy, kept)) {
        if (copy.mod_date != kept.mod_date) {
            return copy.mod_date > kept.mod_date ? "another format, newer"
                                                 : "another format, older, but displaced";
        }
        // Camera data is named only when the dates are equal, as a differing date has already
        // returned above.
        return kept.camera && !copy.camera ? "another format, no camera data" : "another format";
    }
    if (copy.size != kept.size) {
        return copy.size < kept.size ? "smaller file" : "larger file, but displaced";
    }
    return copy.mod_date > kept.mod_date ? "newer" : "the same file";
}

// No value when either path was not scanned or is media. Otherwise the first prints are compared
// with each other and the second prints likewise, giving two separate distances.
std::optional<HashDistance> hash_distance(const ScanResult& result, const Path& a, const Path& b) {
    const auto first = result.scanned.find(a);
    const auto second = result.scanned.find(b);
    if (first == nullptr || second == nullptr || first->media || second->media) {
        return std::nullopt;
    }
    return HashDistance{
        hamming_distance(PerceptualHash{first->print_first}, PerceptualHash{second->print_first}),
        hamming_distance(PerceptualHash{first->print_second}, PerceptualHash{second->print_second})};
}

// The first case that fits wins. The keeper and protected files also have their move flag off, so
// both must be tested before "your choice", or they would be reported as the user's decision.
std::string reason_of(const ScanResult& result, const FindingGroup& group, std::size_t file) {
    if (file < group.moved_to.size() && !group.moved_to[file].empty()) {
        return "moved to " + group.moved_to[file];
    }
    if (file == group.keeper) {
        return "kept";
    }
    if (is_protected_file(group, file)) {
        return "stays: in a protected folder";
    }
    if (!group.move[file]) {
        return "stays: your choice";
    }
    // Once the keeper is no longer the scan's, measured differences need not explain the outcome,
    // so this comes before them.
    if (group.keeper != group.scan_keeper) {
        return "another file kept: your choice";
    }
    if (group.kind == GroupKind::review) {
        return "looks alike: for review";
    }
    return why_not_kept(result, group.files[file], group.files[group.keeper]);
}

std::string why_not_kept(const ScanResult& result, const Path& copy_path, const Path& kept_path) {
    const FileStats* copy = stats_of(result, copy_path);
    const FileStats* kept = stats_of(result, kept_path);
    if (copy == nullptr || kept == nullptr) {
        return "not read";
    }
    // Protection is named ahead of any measure, so a copy with more pixels than a protected keeper
    // still gets this reason.
    if (kept->in_protected_folder && !copy->in_protected_folder) {
        return "the kept file is in a protected folder";
    }
    std::string reason = reason_not_kept(*copy, *kept);
    // A smaller picture names both pixel counts, so a resized copy shows as one.
    if (copy->pixels != kept->pixels && copy->pixels > 0 && kept->pixels > 0) {
        // For example "fewer pixels (480000 against 1920000)", the copy's count first.
        reason += " (" + std::to_string(copy->pixels) + " against " + std::to_string(kept->pixels) + ")";
    }
    return reason;
}

// Marks the group's files that lie in a protected folder; none of them is chosen to move.
void note_protected(FindingGroup& group, const ScanResult& result) {
    // Both lists are sized to the files before the early return, so they line up by index in every
    // group. The group's files must therefore be complete by now.
    group.in_protected_folder.assign(group.files.size(), false);
    group.moved_to.assign(group.files.size(), Path());
    if (result.protected_folders.empty()) {
        return;
    }
    for (std::size_t i = 0; i < group.files.size(); ++i) {
        if (is_protected(result, group.files[i])) {
            group.in_protected_folder[i] = true;
            group.move[i] = false;
        }
    }
}

// Joins all duplicate groups whose chains end at the same file into one. If A was moved for B and
// B for C, with B's group met first, the result is one group holding C, B, A. Review groups are
// taken over one by one without joining.
Findings findings_of(const ScanResult& result) {
    Findings findings;
    std::unordered_map<Path, std::size_t> group_of_kept;
    // members[i] belongs to findings.groups[i]. This holds only while duplicate groups are being
    // added, so the review groups, which have no set here, must come afterwards.
    std::vector<std::set<Path>> members;
    const auto add = [&](std::size_t group, const Path& path) {
        // The set stops repeats: a master that is itself the kept file, or a file met in two
        // joined groups.
        if (members[group].insert(path).second) {
            findings.groups[group].files.push_back(path);
            findings.groups[group].move.push_back(true);
        }
    };
    const KeeperChains chains(result);
    for (const auto& [key, group] : result.dup_groups) {
        const Path kept = chains.kept(group.master);
        // The current group count is the index the new group will get; if the kept file is already
        // known, emplace leaves its old index in place.
        auto [at, fresh] = group_of_kept.emplace(kept, findings.groups.size());
        if (fresh) {
            // The kept file goes in first, at index 0, with its move flag off.
            findings.groups.push_back({GroupKind::duplicates, {kept}, {false}, 0, 0, {}, {}});
            members.push_back({kept});
        }
        add(at->second, group.master);
        for (const Path& moved : group.moved) {
            add(at->second, moved);
        }
    }
    for (const auto& [key, group] : result.review_groups) {
        FindingGroup review{GroupKind::review, {group.reference}, {false}, 0, 0, {}, {}};
        for (const Path& candidate : group.candidates) {
            review.files.push_back(candidate);
            review.move.push_back(true);
        }
        findings.groups.push_back(std::move(review));
    }
    // Runs last, since the protection lists are sized from the finished file lists.
    for (FindingGroup& group : findings.groups) {
        note_protected(group, result);
    }
    return findings;
}

// Returns false and changes nothing for an unknown index, the keeper, a file already moved, or a
// protected file asked to move. Keeping a protected file in place is accepted.
bool set_move(FindingGroup& group, std::size_t file, bool move) {
    if (file >= group.files.size() || file == group.keeper || (move && is_protected_file(group, file)) ||
        has_moved(group, file)) {
        return false;
    }
    group.move[file] = move;
    return true;
}

void keep_instead(FindingGroup& group, std::size_t file) {
    if (file >= group.files.size() || file == group.keeper || has_moved(group, file)) {
        return;
    }
    // The old keeper is marked while group.keeper still names it; setting the new keeper first
    // would lose its index. If protected, it stays in place beside the new one.
    group.move[group.keeper] = !is_protected_file(group, group.keeper);
    group.move[file] = false;
    group.keeper = file;
}

// Returns how many groups got another keeper. Only the flags of the old and new keeper change
// there; choices made for other files remain.
std::size_t keep_by_rule(Findings& findings, const ScanResult& result, KeepRule rule, const Path& folder) {
    std::size_t changed = 0;
    for (FindingGroup& group : findings.groups) {
        const std::optional<std::size_t> best = best_by_rule(group, result, rule, folder);
        if (best && *best != group.keeper) {
            keep_instead(group, *best);
            ++changed;
        }
    }
    return changed;
}

void note_moved(Findings& findings, const std::vector<MovedFile>& moved) {
    std::unordered_map<std::string_view, const Path*> went_to;
    for (const MovedFile& file : moved) {
        went_to.emplace(file.from, &file.to);
    }
    for (FindingGroup& group : findings.groups) {
        // Resizing keeps destinations noted earlier, so successive calls add up.
        group.moved_to.resize(group.files.size());
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            if (const auto found = went_to.find(group.files[i]); found != went_to.end()) {
                group.moved_to[i] = *found->second;
                // Cleared so that selection_of does not offer the file again.
                group.move[i] = false;
            }
        }
    }
}

// Undoes note_moved for files that returned; a path with no noted destination is left untouched.
void note_put_back(Findings& findings, const PathList& put_back) {
    const std::set<std::string_view> returned(put_back.begin(), put_back.end());
    for (FindingGroup& group : findings.groups) {
        for (std::size_t i = 0; i < group.moved_to.size(); ++i) {
            if (!group.moved_to[i].empty() && returned.count(group.files[i]) != 0) {
                group.moved_to[i].clear();
                // A returned file is chosen to move again, unless it is the keeper or protected.
                group.move[i] = i != group.keeper && !is_protected_file(group, i);
            }
        }
    }
}

// The two kinds are selected independently, each with its own check for repeats, so a path may
// appear in both lists.
ActionSelection selection_of(const Findings& findings, const ScanResult& result, bool duplicates, bool review) {
    ActionSelection selection;
    selection.with_review = review;
    if (duplicates) {
        select_kind(findings, result, GroupKind::duplicates, result.duplicates, selection.duplicates);
    }
    if (review) {
        std::vector<Path> candidates;
        for (const ReviewPair& pair : result.review) {
            // A candidate may come from several pairs; select_kind takes it once.
            candidates.push_back(pair.first);
        }
        select_kind(findings, result, GroupKind::review, candidates, selection.review);
    }
    return selection;
}

}  // namespace pairwick
