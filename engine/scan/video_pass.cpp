/*
 * Finds videos that show the same clip although their bytes differ. Each readable video not
 * already matched by digest gets a print, from the store when it has one, otherwise by sampling on
 * a thread pool. Prints also fill in the table's stats, which the ranking before matching reads
 * and the caller sees afterwards. New prints are saved before the matching, which a stopped worker
 * skips.
 */
#include "scan/video_pass.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "fingerprints/fingerprint.h"
#include "fingerprints/task_pool.h"
#include "fingerprints/video_print.h"
#include "matching/bucket_grouping.h"
#include "matching/similar_videos.h"

namespace pairwick {

namespace {

// Tasks may finish in any order, so each result carries its file number; the error is read when
// there is no print.
struct Sampled {
    FileId file = 0;
    std::optional<VideoPrint> print;
    std::string error;
};

// A print is stored only for the file its digest was read from, and only when that file has not
// changed for a while: a change within the file system's time granularity would not show.
bool unchanged_and_settled(const VideoPassInput& input, FileId file) {
    // lstat does not follow links, so a path that is now a symbolic link fails the regular-file
    // test and its print is not stored.
    struct stat info {};
    if (::lstat(input.media[file].c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const FileIdentity now = identity_of(info);
    const std::int64_t settled = store_now_ns(*input.store) - RACY_SECONDS * 1'000'000'000;
    return now == input.table.identities[file] && now.mtime_ns < settled && now.ctime_ns < settled;
}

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
    // Indexed by file number over all media, not by position in `files`; an empty entry means no
    // print.
    std::vector<std::optional<VideoPrint>> prints(input.table.kinds.size());
    // Store keys are absolute paths, so a relative scan path finds its prints again only from the
    // same working folder.
    const std::string working_folder = input.store != nullptr ? std::filesystem::current_path().string() : "";
    const auto key_of = [&](FileId file) {
        const Path& path = input.media[file];
        return !path.empty() && path.front() == '/' ? path : join_path(working_folder, path);
    };
    std::vector<FileId> to_sample;
    for (const FileId file : files) {
        if (input.store != nullptr) {
            prints[file] = store_lookup_video(*input.store, key_of(file), input.table.identities[file]);
        }
        if (prints[file]) {
            input.table.stats[file].pixels = prints[file]->pixels;
            input.table.stats[file].duration = prints[file]->duration;
            input.table.stats[file].camera = prints[file]->camera;
        } else {
            to_sample.push_back(file);
        }
    }
    std::vector<StoredVideo> to_store;
    {
        TaskPool<Sampled> pool(
            input.threads == 0 ? fingerprint_pool_size() : input.threads, to_sample.size(),
            [&](std::size_t task) {
                Sampled sampled;
                sampled.file = to_sample[task];
                sampled.print = video_print(input.media[to_sample[task]], sampled.error);
                return sampled;
            },
            [] {});
        // After a stop the loop still drains the pool, but drops the results that arrive from then
        // on.
        while (std::optional<Sampled> done = pool.next_finished()) {
            if (worker != nullptr && !worker->_is_running.load()) {
                pool.cancel_queued();
                continue;
            }
            if (done->print) {
                input.table.stats[done->file].pixels = done->print->pixels;
                input.table.stats[done->file].duration = done->print->duration;
                input.table.stats[done->file].camera = done->print->camera;
                // Checked after sampling, so a file changed since its digest was read still takes
                // part in this matching but leaves nothing in the store.
                if (input.store != nullptr && unchanged_and_settled(input, done->file)) {
                    to_store.push_back({key_of(done->file), input.table.identities[done->file], *done->print});
                }
                prints[done->file] = done->print;
            } else {
                result.errors.push_back("[ERROR] " + input.media[done->file] + ": " + done->error);
            }
        }
    }
    // Runs after a stop too, so prints already taken are kept for a later scan.
    if (input.store != nullptr) {
        store_save_videos(*input.store, to_store);
    }
    if (worker != nullptr && !worker->_is_running.load()) {
        return result;
    }
    std::vector<FileId> sampled;
    // Collected in file order rather than finishing order, so thread timing does not affect what
    // the ranking is given.
    for (const FileId file : files) {
        if (prints[file]) {
            sampled.push_back(file);
        }
    }
    result.outcome =
        match_similar_videos(best_first(sampled, input.table.stats), prints, input.table.stats, input.threshold);
    return result;
}

}  // namespace pairwick
