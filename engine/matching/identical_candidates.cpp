/*
 * Walks each review group in order, keeping the first file of each set of copies as a head and
 * comparing later members with the heads only. Copies join the strong moves and duplicate groups
 * as they are met. The flat list of review moves is filtered once at the end, from the set
 * gathered on the way.
 */
#include "matching/identical_candidates.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace pairwick {

namespace {

bool same_prints(const PackedPrint& a, const PackedPrint& b) {
    return a.media == b.media && a.first == b.first && a.second == b.second;
}

}  // namespace

void group_identical_candidates(IdOutcome& outcome, std::span<const PackedPrint> prints,
                                std::span<const FileStats> stats, const LookAtPair& look) {
    std::unordered_set<FileId> now_duplicates;
    // Holds positions, not references, because adding a group may reallocate the vector.
    std::unordered_map<FileId, std::size_t> group_of_head;
    for (IdGroup& review : outcome.review_groups) {
        std::vector<FileId> heads;
        std::vector<FileId> candidates;
        for (FileId candidate : review.members) {
            const auto head = std::find_if(heads.begin(), heads.end(), [&](FileId earlier) {
                // The costlier look runs only when fingerprints and pixel counts already agree.
                return same_prints(prints[earlier], prints[candidate]) &&
                       stats[earlier].pixels == stats[candidate].pixels &&
                       look(earlier, candidate).verdict == CopyVerdict::copy;
            });
            if (head == heads.end()) {
                heads.push_back(candidate);
                candidates.push_back(candidate);
                continue;
            }
            now_duplicates.insert(candidate);
            outcome.strong_moves.push_back(candidate);
            auto [group, added] = group_of_head.try_emplace(*head, outcome.duplicate_groups.size());
            if (added) {
                outcome.duplicate_groups.push_back({*head, {}});
            }
            outcome.duplicate_groups[group->second].members.push_back(candidate);
        }
        // The first member is always a head, so no filled group empties: {4, 7, 9} with 7 a copy
        // of 4 leaves {4, 9}.
        review.members = std::move(candidates);
    }
    if (now_duplicates.empty()) {
        return;
    }
    std::erase_if(outcome.review_moves, [&](const auto& pair) { return now_duplicates.count(pair.first) != 0; });
}

}  // namespace pairwick
