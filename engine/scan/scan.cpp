#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "fingerprints/diagnostics.h"
#include "fingerprints/fingerprint.h"
#include "fingerprints/fingerprint_pass.h"
#include "fingerprints/fingerprint_store.h"
#include "matching/bucket_grouping.h"
#include "matching/identical_candidates.h"
#include "matching/match_pass.h"
#include "moves/log_files.h"
#include "paths/path_text.h"
#include "paths/protected_folders.h"
#include "photo_tool_v16.h"
#include "scan/inventory.h"
#include "scan/pair_look.h"
#include "scan/video_pass.h"

namespace pairwick {

namespace {

double wall_clock_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::int64_t seconds_since(double start) {
    return static_cast<std::int64_t>(std::floor(wall_clock_seconds() - start));
}

// Paths are written as the file system names them: a name that is not UTF-8 keeps its bytes rather
// than failing the whole scan or being altered beyond recognition. Written whole or not at all, so a
// full disk leaves neither an empty log nor half of one. When the scanned folder cannot take it, the
// log goes to the user's state folder, its name holding the folder's.
Path write_skipped_log(const Path& folder, const PathList& others) {
    const std::time_t now = std::time(nullptr);
    const std::string stamp = local_time_text(now, "%H%M%S");
    std::string text = "===== SKIPPED FILES (" + std::to_string(others.size()) + ") =====\n";
    text += "Scan Date: " + local_time_text(now, "%Y-%m-%d %H:%M:%S") + "\n\n";
    for (const Path& path : others) {
        text += path;
        text += '\n';
    }
    Path log_path = join_path(folder, "skipped_files_log_" + stamp + ".txt");
    try {
        replace_file_atomically(log_path, text);
        return log_path;
    } catch (const std::system_error& error) {
        const std::optional<Path> elsewhere = detail::state_folder();
        if (!detail::folder_cannot_take_files(error) || !elsewhere) {
            throw;
        }
        std::error_code ignored;
        std::filesystem::create_directories(*elsewhere, ignored);
        log_path =
            join_path(*elsewhere, "skipped_files_log_" + detail::folder_name(folder) + "_" + stamp + ".txt");
        replace_file_atomically(log_path, text);
        return log_path;
    }
}

FingerprintStoreHandle open_store(const ScanOptions& options, ScanWorker* worker) {
    if (!options.use_fingerprint_store) {
        return nullptr;
    }
    std::optional<Path> file =
        options.fingerprint_store_file ? options.fingerprint_store_file : default_fingerprint_store_file();
    if (!file) {
        write_notice(worker,
                     "Fingerprint store: no cache folder (neither XDG_CACHE_HOME nor HOME is set); scanning "
                     "without it.");
        return nullptr;
    }
    OpenedStore opened =
        open_fingerprint_store(*file, options.store_clock != nullptr ? options.store_clock : system_clock_ns);
    if (!opened.notice.empty()) {
        write_notice(worker, opened.notice);
    }
    return std::move(opened.store);
}

// The fingerprints of the media, with the store when there is one.
FingerprintTable read_media(const PathTable& media, ScanWorker* worker, const ScanOptions& options,
                            FingerprintStore* store, DetailFile& details) {
    return fingerprint_files(media, worker, {options.fingerprint_threads, store, &details});
}

// The detail prints lie beside the fingerprint store, on the user's own disk, rather than in a
// temporary folder that may be memory.
std::string detail_folder(const ScanOptions& options) {
    const std::optional<Path> store =
        options.fingerprint_store_file ? options.fingerprint_store_file : default_fingerprint_store_file();
    if (!store) {
        return {};
    }
    // Never the root folder itself, where no user may write.
    const Path folder = folder_of(*store);
    return folder == "/" ? std::string() : folder;
}

// The files that gave an image or media record, in the order their records were taken.
std::vector<FileId> valid_files(const FingerprintTable& table) {
    std::vector<FileId> valid;
    for (FileId file : table.taken) {
        if (table.kinds[file] != RecordKind::error) {
            valid.push_back(file);
        }
    }
    return valid;
}

void print_bucket_summary(const ItemBuckets<FileId>& buckets, ScanWorker* worker) {
    write_diagnostic(worker, "");
    write_diagnostic(worker, "[DEBUG] Total groups created: " + std::to_string(buckets.size()));
    if (buckets.empty()) {
        write_diagnostic(worker, "[DEBUG] No groups created");
        return;
    }
    std::size_t largest = 0;
    for (const auto& bucket : buckets) {
        largest = std::max(largest, bucket.second.size());
    }
    write_diagnostic(worker, "[DEBUG] Largest group size: " + std::to_string(largest));
}

// Notes what the scan saw of every file a pass names, and returns the bytes its duplicates and
// candidates hold.
std::int64_t note_scanned(ScanResult& result, const IdOutcome& numbered, const FingerprintTable& table,
                          const PathTable& media) {
    // A file in a protected folder never moves, so it frees nothing.
    const auto freed = [&table](FileId file) {
        return table.stats[file].in_protected_folder ? std::int64_t{0} : table.stats[file].size;
    };
    std::int64_t bytes = 0;
    for (FileId file : numbered.strong_moves) {
        bytes += freed(file);
    }
    for (const auto& [candidate, reference] : numbered.review_moves) {
        bytes += freed(candidate);
    }
    // What the scan saw of every file named in a group, so that an action later acts only on that file.
    const auto note = [&](FileId file) {
        const PackedPrint& print = table.prints[file];
        result.scanned.insert(media[file],
                              {table.stats[file], table.identities[file], print.first, print.second, print.media});
    };
    for (FileId file : numbered.strong_moves) {
        note(file);
    }
    for (const auto& [candidate, reference] : numbered.review_moves) {
        note(candidate);
        note(reference);
    }
    for (const IdGroup& group : numbered.duplicate_groups) {
        note(group.keeper);
    }
    return bytes;
}

// Names the passes' files in the result's lists and maps, pass after pass. This runs once the
// fingerprints are let go of, so that the paths it makes never add to them at the scan's peak.
void name_outcomes(ScanResult& result, const std::vector<IdOutcome>& outcomes, const PathTable& media) {
    std::size_t duplicates = 0;
    std::size_t review = 0;
    std::size_t dup_groups = 0;
    std::size_t review_groups = 0;
    for (const IdOutcome& outcome : outcomes) {
        duplicates += outcome.strong_moves.size();
        review += outcome.review_moves.size();
        dup_groups += outcome.duplicate_groups.size();
        review_groups += outcome.review_groups.size();
    }
    result.duplicates.reserve(duplicates);
    result.review.reserve(review);
    result.dup_groups.reserve(dup_groups);
    result.review_groups.reserve(review_groups);
    for (const IdOutcome& outcome : outcomes) {
        append_named(
            outcome, [&](FileId file) -> const Path& { return media[file]; }, result.duplicates, result.review,
            result.dup_groups, result.review_groups);
    }
}

// Marks every file read that lies in a protected folder, before matching, so that a group keeps one
// of them before any other file.
void mark_protected(FingerprintTable& table, const PathTable& media, const ScanResult& result) {
    if (result.protected_folders.empty()) {
        return;
    }
    detail::ProtectionMap protection(result.folder, result.protected_folders);
    for (FileId file : table.taken) {
        if (table.kinds[file] != RecordKind::error) {
            table.stats[file].in_protected_folder = protection.holds(media[file]);
        }
    }
}

// A scan stopped before its matching: what it found and could not read so far stays with the folder,
// but nothing is a finding.
ScanResult aborted_result(ScanResult result) {
    result.aborted = true;
    result.ending = ScanEnding::aborted;
    result.stop_asked = true;
    return result;
}

bool stop_asked(const ScanWorker* worker) {
    return worker != nullptr && worker->_was_stopped.load();
}

// What matching found, in file numbers: the buckets' passes, then the re-encoded videos'.
struct Matched {
    std::vector<IdOutcome> outcomes;
    std::int64_t recoverable_bytes = 0;
    ScanEnding ending = ScanEnding::complete;  // empty or aborted: nothing was matched
};

// Fingerprints the media and matches them; fills the result's errors and what the scan saw of every
// file of a group. The fingerprints, the buckets and the close looks are let go of on return.
Matched match_media(ScanResult& result, const PathTable& media, int threshold, ScanWorker* worker,
                    const ScanOptions& options, double start) {
    const Inventory& inventory = result.inventory;
    FingerprintStoreHandle store = open_store(options, worker);
    DetailFile details(media.size(), detail_folder(options));
    FingerprintTable table = read_media(media, worker, options, store.get(), details);
    mark_protected(table, media, result);
    const auto stats_of = [&table](FileId file) -> const FileStats& { return table.stats[file]; };
    const ItemBuckets<FileId> buckets = comparison_buckets(valid_files(table), stats_of, options.find_resized);
    print_bucket_summary(buckets, worker);
    result.errors = std::move(table.errors);

    Matched matched;
    if (buckets.empty()) {
        matched.ending = ScanEnding::empty;
        return matched;
    }
    if (worker != nullptr && !worker->_is_running.load()) {
        matched.ending = ScanEnding::aborted;
        return matched;
    }

    std::int64_t offset = 0;
    std::int64_t valid_count = 0;
    for (const auto& bucket : buckets) {
        valid_count += static_cast<std::int64_t>(bucket.second.size());  // every valid file is in one bucket
    }
    std::unordered_set<FileId> digest_copies;  // for the re-encoded-video search: already found
    // A pair whose fingerprints match is a duplicate only once a finer look finds it a copy. The closest
    // look decodes both pictures again: the pairs that will need it are found by a first pass over the
    // buckets and looked at on every thread. A bucket where the first pass needed no such look has its
    // outcome already; only the others are matched again, with what the close look found.
    PairLooker looker({table, media, details, store.get()});
    std::vector<FilePair> wanted;
    const LookAtPair recording = looker.recording(wanted);
    struct BucketPass {
        std::vector<FileId> files;
        std::int64_t offset = 0;
        IdOutcome outcome;
        bool again = false;
    };
    std::vector<BucketPass> passes;
    passes.reserve(buckets.size());
    for (const auto& [key, bucket_files] : buckets) {
        write_diagnostic(
            worker, "[DEBUG] Processing group " + key + " with " + std::to_string(bucket_files.size()) + " files");
        BucketPass& pass = passes.emplace_back();
        pass.files = best_first(bucket_files, table.stats);
        pass.offset = offset;
        const std::size_t wanted_before = wanted.size();
        pass.outcome = match_bucket(pass.files, table.prints, table.stats,
                                    {threshold, options.find_resized, &recording}, {worker, offset, valid_count});
        group_identical_candidates(pass.outcome, table.prints, table.stats, recording);
        pass.again = wanted.size() > wanted_before;
        offset += static_cast<std::int64_t>(pass.files.size());
    }
    looker.look_closely(
        wanted, options.fingerprint_threads != 0 ? options.fingerprint_threads : fingerprint_pool_size(), worker);
    const LookAtPair& look = looker.look();
    for (BucketPass& pass : passes) {
        IdOutcome& outcome = pass.outcome;
        if (pass.again) {
            outcome = match_bucket(pass.files, table.prints, table.stats, {threshold, options.find_resized, &look},
                                   {worker, pass.offset, valid_count});
            group_identical_candidates(outcome, table.prints, table.stats, look);
        }
        if (options.find_similar_videos) {
            digest_copies.insert(outcome.strong_moves.begin(), outcome.strong_moves.end());
            for (const auto& pair : outcome.review_moves) {
                digest_copies.insert(pair.first);
            }
        }
        matched.recoverable_bytes += note_scanned(result, outcome, table, media);
        matched.outcomes.push_back(std::move(outcome));
        result.duration = seconds_since(start);
        result.elapsed_seconds = wall_clock_seconds() - start;
    }

    if (options.find_similar_videos && !stop_asked(worker)) {
        const VideoPassInput input{table,         media,     inventory.images.size(),     inventory.videos.size(),
                                   digest_copies, threshold, options.fingerprint_threads, store.get()};
        VideoPassOutcome videos = match_reencoded_videos(input, worker);
        std::move(videos.errors.begin(), videos.errors.end(), std::back_inserter(result.errors));
        // Files the digest pass already named keep the pixel count the search found.
        for (std::size_t i = 0; i < inventory.videos.size(); ++i) {
            if (auto scanned = result.scanned.find(inventory.videos[i]); scanned != nullptr) {
                scanned->stats.pixels = table.stats[inventory.images.size() + i].pixels;
            }
        }
        matched.recoverable_bytes += note_scanned(result, videos.outcome, table, media);
        matched.outcomes.push_back(std::move(videos.outcome));
        result.duration = seconds_since(start);
        result.elapsed_seconds = wall_clock_seconds() - start;
    }
    return matched;
}

}  // namespace

ScanResult run_cleaner(const Path& given_folder, int threshold, ScanWorker* worker, const ScanOptions& options) {
    // "photos/" names the folder "photos": its log, its undo and its moves all say it the one way.
    const Path src = without_trailing_slashes(given_folder);
    ScanResult result;
    result.folder = src;
    result.resized = options.find_resized;
    result.similar_videos = options.find_similar_videos;
    result.dup_folder = join_path(src, "Duplicates");
    result.review_folder = join_path(src, "For Review");
    std::vector<std::string> notices;
    result.protected_folders = detail::resolve_protected_folders(options.protected_folders, notices);
    for (const std::string& notice : notices) {
        write_notice(worker, notice);
    }
    result.inventory = scan_files(src);
    const Inventory& inventory = result.inventory;
    result.true_total = static_cast<std::int64_t>(inventory.images.size() + inventory.videos.size() +
                                                  inventory.audio.size() + inventory.others.size());
    const double start = wall_clock_seconds();

    // Inside the scan a file is its number among the media: each path is held once, in the inventory.
    const PathTable media{{inventory.images, inventory.videos, inventory.audio}};
    const Matched matched = match_media(result, media, threshold, worker, options, start);
    if (matched.ending == ScanEnding::empty) {
        result.duration = seconds_since(start);
        result.elapsed_seconds = wall_clock_seconds() - start;
        result.empty = true;
        result.ending = ScanEnding::empty;
        result.stop_asked = stop_asked(worker);
        return result;
    }
    if (matched.ending == ScanEnding::aborted) {
        result.duration = seconds_since(start);
        result.elapsed_seconds = wall_clock_seconds() - start;
        return aborted_result(std::move(result));
    }
    name_outcomes(result, matched.outcomes, media);
    const std::int64_t recoverable_bytes = matched.recoverable_bytes;
    if (!result.inventory.others.empty() && options.write_skipped_log) {
        result.skipped_log = write_skipped_log(src, result.inventory.others);
    }
    result.recoverable_size = format_size(recoverable_bytes);
    result.recoverable_bytes = recoverable_bytes;
    write_diagnostic(worker, "[DEBUG] Recoverable Size: " + *result.recoverable_size);
    result.aborted = stop_asked(worker);
    result.stop_asked = result.aborted;
    result.ending = result.aborted ? ScanEnding::stopped_during_matching : ScanEnding::complete;
    return result;
}

}  // namespace pairwick
