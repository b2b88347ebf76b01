#include "matching/similar_videos.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace pairwick {

namespace {

constexpr double DURATION_SECONDS = 1.5;
constexpr double DURATION_SHARE = 0.03;
constexpr double ASPECT_SHARE = 0.10;
constexpr int MIN_SHARED_FRAMES = 3;

double duration_tolerance(double duration) {
    return std::max(DURATION_SECONDS, duration * DURATION_SHARE);
}

}  // namespace

ClipMatch compare_clips(const VideoPrint& a, const VideoPrint& b, int threshold) {
    if (std::abs(a.duration - b.duration) > duration_tolerance(std::max(a.duration, b.duration))) {
        return ClipMatch::none;
    }
    if (a.aspect <= 0.0 || b.aspect <= 0.0 ||
        std::abs(a.aspect - b.aspect) > ASPECT_SHARE * std::max(a.aspect, b.aspect)) {
        return ClipMatch::none;
    }
    const std::uint8_t shared = a.valid & b.valid;
    // Counted apart for the frames taken from the start and those taken back from the end.
    std::array<int, 2> compared{};
    std::array<int, 2> agreeing{};
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        if ((shared & (1U << i)) == 0) {
            continue;
        }
        const std::size_t anchoring = i < VIDEO_FROM_END ? 0 : 1;
        ++compared[anchoring];
        if (hamming_distance(PerceptualHash{a.frames[i]}, PerceptualHash{b.frames[i]}) <= threshold) {
            ++agreeing[anchoring];
        }
    }
    const int all_compared = compared[0] + compared[1];
    const int all_agreeing = agreeing[0] + agreeing[1];
    if (all_compared < MIN_SHARED_FRAMES) {
        return ClipMatch::none;
    }
    if (all_agreeing == all_compared) {
        return ClipMatch::same;
    }
    const auto whole_anchoring = [&](std::size_t anchoring) {
        return compared[anchoring] >= MIN_SHARED_FRAMES && agreeing[anchoring] == compared[anchoring];
    };
    return 2 * all_agreeing > all_compared || whole_anchoring(0) || whole_anchoring(1) ? ClipMatch::review
                                                                                       : ClipMatch::none;
}

IdOutcome match_similar_videos(const std::vector<FileId>& files,
                               const std::vector<std::optional<VideoPrint>>& prints, int threshold) {
    IdOutcome outcome;
    // Keepers by duration, so each file is measured only against keepers of about its length.
    std::multimap<double, std::size_t> keepers;  // duration -> index into outcome.duplicate_groups
    std::vector<std::size_t> review_group_of;    // by duplicate group: its review group + 1, or 0
    for (const FileId file : files) {
        if (file >= prints.size() || !prints[file]) {
            continue;
        }
        const VideoPrint& print = *prints[file];
        const double reach = duration_tolerance(print.duration * (1.0 + DURATION_SHARE));
        std::optional<std::size_t> same;
        std::optional<std::size_t> review;
        for (auto keeper = keepers.lower_bound(print.duration - reach);
             keeper != keepers.end() && keeper->first <= print.duration + reach && !same; ++keeper) {
            const IdGroup& group = outcome.duplicate_groups[keeper->second];
            const ClipMatch match = compare_clips(print, *prints[group.keeper], threshold);
            if (match == ClipMatch::same) {
                same = keeper->second;
            } else if (match == ClipMatch::review && !review) {
                review = keeper->second;
            }
            // The keeper may be the copy most changed (an MPEG-4 larger than its H.264 source): a file
            // the same clip as one of its copies is a copy too, though a step further from the keeper,
            // and a file close to one of them is for review beside the group.
            for (std::size_t m = 0; !same && m < group.members.size(); ++m) {
                const ClipMatch with_copy = compare_clips(print, *prints[group.members[m]], threshold);
                if (with_copy == ClipMatch::same) {
                    same = keeper->second;
                } else if (with_copy == ClipMatch::review && !review) {
                    review = keeper->second;
                }
            }
        }
        if (same) {
            outcome.strong_moves.push_back(file);
            outcome.duplicate_groups[*same].members.push_back(file);
            continue;
        }
        if (review) {
            const FileId reference = outcome.duplicate_groups[*review].keeper;
            outcome.review_moves.emplace_back(file, reference);
            if (review_group_of[*review] == 0) {
                outcome.review_groups.push_back({reference, {}});
                review_group_of[*review] = outcome.review_groups.size();
            }
            outcome.review_groups[review_group_of[*review] - 1].members.push_back(file);
            continue;
        }
        keepers.emplace(print.duration, outcome.duplicate_groups.size());
        outcome.duplicate_groups.push_back({file, {}});
        review_group_of.push_back(0);
    }
    // Only groups that hold a copy are groups; a keeper alone is just a file.
    std::erase_if(outcome.duplicate_groups, [](const IdGroup& group) { return group.members.empty(); });
    return outcome;
}

}  // namespace pairwick
