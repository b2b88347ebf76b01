#include "matching/similar_videos.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "fingerprints/perceptual_hash.h"

namespace pairwick {

namespace {

constexpr double DURATION_SECONDS = 1.5;
constexpr double DURATION_SHARE = 0.03;
constexpr double ASPECT_SHARE = 0.10;
constexpr int MIN_SHARED_FRAMES = 3;
// A copy cut at one end by up to this share of the longer clip, or these seconds, is looked for by
// the frames nearest its other end.
constexpr double TRIM_SHARE = 0.2;
constexpr double TRIM_SECONDS = 5.0;

double trim_allowance(double longer) {
    return std::max(TRIM_SECONDS, TRIM_SHARE * longer);
}

// Frames of one clip this close, or within the level's threshold, show one scene whatever the moment.
constexpr int STILL_SPREAD_BITS = 6;
// Two still clips whose changes agree in fewer of their cells, on average, are two recordings. Copies
// of a tripod's take (another codec, size, rate or bitrate) agree in 93-99 % of them; two takes of
// the scene, swaying alike but a second apart, in 84-86 %, and at other times in 50-70 %.
constexpr double MOTION_AGREEMENT = 0.9;
// A copy changes as much as its original between two moments (within a tenth, re-encoded at a fifth
// of the bitrate or a quarter of the pixels); twice as much, or half, is another recording.
constexpr int MOTION_ENERGY_RATIO = 2;

// The share takes over above 50 s: a 20 s clip gets 1.5 s, a 100 s clip 3 s.
double duration_tolerance(double duration) {
    return std::max(DURATION_SECONDS, duration * DURATION_SHARE);
}

// A clip whose sampled frames all look alike (a camera on a tripod, a slide held) cannot tell its
// moments apart: another recording of the same scene agrees with it frame for frame without being
// its copy.
bool is_still(const VideoPrint& print, int threshold) {
    const int spread = std::max(STILL_SPREAD_BITS, threshold);
    for (std::size_t i = 0; i < print.frames.size(); ++i) {
        for (std::size_t j = i + 1; j < print.frames.size(); ++j) {
            if ((print.valid & (1U << i)) != 0 && (print.valid & (1U << j)) != 0 &&
                hamming_distance(PerceptualHash{print.frames[i]}, PerceptualHash{print.frames[j]}) > spread) {
                return false;
            }
        }
    }
    return true;
}

// Of two clips showing one still scene, whether they changed alike between their moments: a copy
// carries its original's changes (a sway, the light, the sensor's noise), another take has its own.
// Where neither clip changed by more than a re-encode does, nothing tells, and they count as alike.
bool changed_alike(const VideoPrint& a, const VideoPrint& b) {
    double agreement = 0.0;
    int told = 0;
    for (std::size_t i = 0; i < a.motion.size(); ++i) {
        const int weaker = std::min(a.motion[i].energy, b.motion[i].energy);
        const int stronger = std::max(a.motion[i].energy, b.motion[i].energy);
        if (stronger >= 2 * MOTION_MIN_ENERGY && weaker * MOTION_ENERGY_RATIO < stronger) {
            ++told;  // one clip changed where the other held still: a copy changes as much as its source
        } else if (weaker >= MOTION_MIN_ENERGY) {
            agreement += motion_agreement(a.motion[i], b.motion[i]);
            ++told;
        }
    }
    return told == 0 || agreement >= MOTION_AGREEMENT * told;
}

// Two clips of different lengths, one perhaps the other cut at one end: the frames at set seconds
// from the uncut end lie at the same moments in both. All of them agreeing at one end makes the two
// look-alikes; what was cut away cannot be compared, so they are never copies.
ClipMatch compare_cut(const VideoPrint& a, const VideoPrint& b, int threshold) {
    // A still scene's takes of other lengths agree at both ends, and the one change between an end's
    // two moments cannot tell a cut copy from another take (takes agree there in up to 92 % of the
    // cells, copies in 93-96 %): a still clip is never a cut copy.
    if (is_still(a, threshold) || is_still(b, threshold)) {
        return ClipMatch::none;
    }
    for (const bool from_end : {false, true}) {
        int agreeing = 0;
        for (std::size_t k = 0; k < VIDEO_EDGE_SECONDS.size(); ++k) {
            const std::size_t i = from_end ? VIDEO_SAMPLE_COUNT - 1 - k : k;
            const bool both = (a.valid & b.valid & (1U << i)) != 0;
            if (both && is_edge_sample(a.duration, i) && is_edge_sample(b.duration, i) &&
                hamming_distance(PerceptualHash{a.frames[i]}, PerceptualHash{b.frames[i]}) <= threshold) {
                ++agreeing;
            }
        }
        if (agreeing == static_cast<int>(VIDEO_EDGE_SECONDS.size())) {
            return ClipMatch::review;
        }
    }
    return ClipMatch::none;
}

}  // namespace

double video_match_reach(double duration) {
    return std::max({duration_tolerance(duration * (1.0 + DURATION_SHARE)), TRIM_SECONDS,
                     duration * TRIM_SHARE / (1.0 - TRIM_SHARE)});
}

ClipMatch compare_clips(const VideoPrint& a, const VideoPrint& b, int threshold) {
    if (a.aspect <= 0.0 || b.aspect <= 0.0 ||
        std::abs(a.aspect - b.aspect) > ASPECT_SHARE * std::max(a.aspect, b.aspect)) {
        return ClipMatch::none;
    }
    const double longer = std::max(a.duration, b.duration);
    const double difference = std::abs(a.duration - b.duration);
    if (difference > duration_tolerance(longer)) {
        return difference <= trim_allowance(longer) ? compare_cut(a, b, threshold) : ClipMatch::none;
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
    const auto whole_anchoring = [&](std::size_t anchoring) {
        return compared[anchoring] >= MIN_SHARED_FRAMES && agreeing[anchoring] == compared[anchoring];
    };
    const bool alike = all_agreeing == all_compared;
    if (!alike && 2 * all_agreeing <= all_compared && !whole_anchoring(0) && !whole_anchoring(1)) {
        return ClipMatch::none;
    }
    // Frames that cannot tell moments apart make two clips look-alikes, never copies; when they changed
    // otherwise from moment to moment, they are two recordings of the scene.
    if (is_still(a, threshold) || is_still(b, threshold)) {
        return changed_alike(a, b) ? ClipMatch::review : ClipMatch::none;
    }
    return alike ? ClipMatch::same : ClipMatch::review;
}

IdOutcome match_similar_videos(const std::vector<FileId>& files,
                               const std::vector<std::optional<VideoPrint>>& prints,
                               const std::vector<FileStats>& stats, int threshold) {
    IdOutcome outcome;
    // Keepers by duration, so each file is measured only against keepers of about its length.
    std::multimap<double, std::size_t> keepers;  // duration -> index into outcome.duplicate_groups
    const auto near_keepers = [&](const VideoPrint& print) {
        const double reach = video_match_reach(print.duration);
        return std::pair(keepers.lower_bound(print.duration - reach), keepers.upper_bound(print.duration + reach));
    };
    // How `print` meets a group: the same clip as its keeper or as one of its copies (the keeper may be
    // the copy most changed, an MPEG-4 larger than its H.264 source), else for review beside it when
    // close to either.
    const auto meet = [&](const VideoPrint& print, const IdGroup& group) {
        ClipMatch best = compare_clips(print, *prints[group.keeper], threshold);
        for (std::size_t m = 0; best != ClipMatch::same && m < group.members.size(); ++m) {
            best = std::max(best, compare_clips(print, *prints[group.members[m]], threshold));
        }
        return best;
    };

    // Copies first: each file, best first, joins the first group it is the same clip as, or starts one.
    for (const FileId file : files) {
        if (file >= prints.size() || !prints[file]) {
            continue;
        }
        const VideoPrint& print = *prints[file];
        std::optional<std::size_t> same;
        for (auto [keeper, end] = near_keepers(print); keeper != end && !same; ++keeper) {
            if (meet(print, outcome.duplicate_groups[keeper->second]) == ClipMatch::same) {
                same = keeper->second;
            }
        }
        if (same) {
            IdGroup& group = outcome.duplicate_groups[*same];
            FileId copy = file;
            // A copy met later that is the better file (the camera's own, or the longer of two of one
            // size) takes the keeper's place, and the keeper becomes its copy.
            if (file < stats.size() && group.keeper < stats.size() &&
                is_better(stats[file], stats[group.keeper])) {
                const double old_duration = prints[group.keeper]->duration;
                for (auto [entry, end] = keepers.equal_range(old_duration); entry != end; ++entry) {
                    if (entry->second == *same) {
                        keepers.erase(entry);
                        break;
                    }
                }
                keepers.emplace(print.duration, *same);
                copy = group.keeper;
                group.keeper = file;
            }
            outcome.strong_moves.push_back(copy);
            group.members.push_back(copy);
            continue;
        }
        keepers.emplace(print.duration, outcome.duplicate_groups.size());
        outcome.duplicate_groups.push_back({file, {}});
    }

    // Then look-alikes: a file that found no copy and is close to a group before it (of a better file)
    // is for review beside that group. A file with copies stays their keeper, so that no copy is ever
    // moved as the copy of a file that itself waits for review.
    std::vector<bool> for_review(outcome.duplicate_groups.size(), false);
    std::vector<std::size_t> review_group_of(outcome.duplicate_groups.size(), 0);  // its review group + 1, or 0
    for (std::size_t g = 0; g < outcome.duplicate_groups.size(); ++g) {
        if (!outcome.duplicate_groups[g].members.empty()) {
            continue;
        }
        const FileId file = outcome.duplicate_groups[g].keeper;
        const VideoPrint& print = *prints[file];
        std::optional<std::size_t> near;
        for (auto [keeper, end] = near_keepers(print); keeper != end; ++keeper) {
            const std::size_t other = keeper->second;
            if (other < g && !for_review[other] && (!near || other < *near) &&
                meet(print, outcome.duplicate_groups[other]) != ClipMatch::none) {
                near = other;
            }
        }
        if (!near) {
            continue;
        }
        for_review[g] = true;
        const FileId reference = outcome.duplicate_groups[*near].keeper;
        outcome.review_moves.emplace_back(file, reference);
        if (review_group_of[*near] == 0) {
            outcome.review_groups.push_back({reference, {}});
            review_group_of[*near] = outcome.review_groups.size();
        }
        outcome.review_groups[review_group_of[*near] - 1].members.push_back(file);
    }
    // Only groups that hold a copy are groups; a keeper alone is just a file.
    std::erase_if(outcome.duplicate_groups, [](const IdGroup& group) { return group.members.empty(); });
    return outcome;
}

}  // namespace pairwick
