// The scan's search for re-encoded videos, asked for with ScanOptions::find_similar_videos: every video
// not already a byte copy is sampled, and the samples are matched by clip.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "fingerprints/fingerprint_pass.h"
#include "fingerprints/fingerprint_store.h"
#include "matching/match_pass.h"
#include "photo_tool_v16.h"

namespace pairwick {

struct VideoPassInput {
    FingerprintTable& table;
    const PathTable& media;
    std::size_t first_video = 0;  // file number of the first video
    std::size_t video_count = 0;
    const std::unordered_set<FileId>& already_copies;  // moved or under review by their digest
    int threshold = 2;
    unsigned threads = 0;  // 0: fingerprint_pool_size()
    // Prints of files unchanged since an earlier scan come from here, and new ones go here; may be null.
    FingerprintStore* store = nullptr;
};

struct VideoPassOutcome {
    IdOutcome outcome;
    std::vector<std::string> errors;  // "[ERROR] {path}: {why}" for each video that could not be sampled
};

// Samples the videos on a pool and matches them best first. A sampled video's stats take its frame's
// pixel count inside its bars, so the keeper is the file with the most picture, then the longer (see
// is_better). Stops between videos when the worker's running flag clears.
VideoPassOutcome match_reencoded_videos(const VideoPassInput& input, ScanWorker* worker);

}  // namespace pairwick
