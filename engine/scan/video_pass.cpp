#include "scan/video_pass.h"

#include <utility>

#include "fingerprints/fingerprint.h"
#include "fingerprints/task_pool.h"
#include "fingerprints/video_print.h"
#include "matching/bucket_grouping.h"
#include "matching/similar_videos.h"

namespace pairwick {

namespace {

struct Sampled {
    FileId file = 0;
    std::optional<VideoPrint> print;
    std::string error;
};

}  // namespace

VideoPassOutcome match_reencoded_videos(const VideoPassInput& input, ScanWorker* worker) {
    VideoPassOutcome result;
    std::vector<FileId> files;
    for (std::size_t i = 0; i < input.video_count; ++i) {
        const auto file = static_cast<FileId>(input.first_video + i);
        if (input.table.kinds[file] == RecordKind::media && !input.already_copies.contains(file)) {
            files.push_back(file);
        }
    }
    std::vector<std::optional<VideoPrint>> prints(input.table.kinds.size());
    {
        TaskPool<Sampled> pool(
            input.threads == 0 ? fingerprint_pool_size() : input.threads, files.size(),
            [&](std::size_t task) {
                Sampled sampled;
                sampled.file = files[task];
                sampled.print = video_print(input.media[files[task]], sampled.error);
                return sampled;
            },
            [] {});
        while (std::optional<Sampled> done = pool.next_finished()) {
            if (worker != nullptr && !worker->_is_running.load()) {
                pool.cancel_queued();
                continue;
            }
            if (done->print) {
                input.table.stats[done->file].pixels = done->print->pixels;
                prints[done->file] = std::move(done->print);
            } else {
                result.errors.push_back("[ERROR] " + input.media[done->file] + ": " + done->error);
            }
        }
    }
    if (worker != nullptr && !worker->_is_running.load()) {
        return result;
    }
    std::vector<FileId> sampled;
    for (const FileId file : files) {
        if (prints[file]) {
            sampled.push_back(file);
        }
    }
    result.outcome = match_similar_videos(best_first(sampled, input.table.stats), prints, input.threshold);
    return result;
}

}  // namespace pairwick
