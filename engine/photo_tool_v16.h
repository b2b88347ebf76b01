// Pairwick scan engine: the records every part of the engine shares, the worker contract, and the
// public engine functions. Qt-free by design: the window, the headless tool and the tests all use
// this header alone.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tsl/ordered_map.h>

namespace pairwick {

// A path as the file system gave it: bytes, never re-encoded, so names that are not UTF-8 survive.
using Path = std::string;
using PathList = std::vector<Path>;

// Insertion-ordered map keyed by text; order shows in buckets, groups and logs.
template <class Value>
using OrderedMap = tsl::ordered_map<std::string, Value>;

// ---------------------------------------------------------------------------------------------
// Media categories and the extension lists that decide them.

enum class MediaCategory { images, videos, audio, others };

inline constexpr std::array<std::string_view, 9> IMAGE_FORMATS{"png",  "jpg",  "jpeg", "bmp", "heic",
                                                               "heif", "webp", "tiff", "raw"};
inline constexpr std::array<std::string_view, 8> VIDEO_FORMATS{"mp4", "mov", "mkv",  "avi",
                                                               "wmv", "flv", "mpeg", "m4v"};
inline constexpr std::array<std::string_view, 7> AUDIO_FORMATS{"mp3", "wav", "m4a", "flac", "aac", "ogg", "wma"};

// Lower-cased (ASCII) text after the last dot of `name`; empty when there is no dot.
std::string category_extension(std::string_view name);

// Category of a file name (last path component) by its extension.
MediaCategory media_category(std::string_view name);

// ---------------------------------------------------------------------------------------------
// Inventory

struct Inventory {
    PathList images;
    PathList videos;
    PathList audio;
    PathList others;
};

// Walks `folder` top-down in the platform's listing order. Never enters "Duplicates", "For Review" or
// "Deleted Files" below the top, never follows symbolic links to directories, and silently skips
// directories it cannot list, so a missing folder gives four empty lists.
Inventory scan_files(const Path& folder);

// Joins a directory path and an entry name, adding no separator when the directory already ends in one.
Path join_path(const Path& directory, std::string_view name);

// ---------------------------------------------------------------------------------------------
// Fingerprints

struct FileStats {
    std::int64_t pixels = 0;  // width x height as the decoder reports it; 0 for video and audio
    std::int64_t size = 0;    // bytes
    double mod_date = 0.0;    // seconds since the epoch, with fraction
    bool operator==(const FileStats&) const = default;
};

struct PerceptualHash {
    std::uint64_t bits = 0;
    bool operator==(const PerceptualHash&) const = default;
};

struct MediaDigest {
    std::string hex;  // 32 lower-case hexadecimal digits
    bool operator==(const MediaDigest&) const = default;
};

// Either kind; a PerceptualHash never equals a MediaDigest because the variant compares the kind first.
using Fingerprint = std::variant<PerceptualHash, MediaDigest>;

// Number of differing bits, 0 to 64.
int hamming_distance(PerceptualHash a, PerceptualHash b);

struct FingerprintHasher {
    std::size_t operator()(const Fingerprint& fingerprint) const;
};

enum class RecordType { image, media, error };

// What one fingerprint task gives. For an error, `message` holds the failing facility's text and the
// fingerprints and stats are empty.
struct FingerprintRecord {
    RecordType res_type = RecordType::error;
    Path path;
    Fingerprint h1;
    Fingerprint h2;
    std::optional<FileStats> stats;
    std::string message;
};

using FingerprintMap = OrderedMap<Fingerprint>;
using StatsMap = OrderedMap<std::optional<FileStats>>;  // empty entry for an error record

struct FingerprintCache {
    PathList valid_files;  // in the order the records were taken (completion order)
    FingerprintMap phash_cache;
    FingerprintMap dhash_cache;
    StatsMap stats_cache;
    std::vector<std::string> errors;  // "[ERROR] {path}: {message}"
};

// What the engine may ask of the handle that drives a scan. The two flags are the only state shared
// with another thread; `stop` writes `_was_stopped` before clearing `_is_running`, so the engine never
// sees a cleared running flag without the stop flag.
struct ScanWorker {
    std::atomic<bool> _is_running{true};
    std::atomic<bool> _was_stopped{false};

    ScanWorker() = default;
    ScanWorker(const ScanWorker&) = delete;
    ScanWorker& operator=(const ScanWorker&) = delete;
    virtual ~ScanWorker() = default;

    void stop() {
        _was_stopped.store(true);
        _is_running.store(false);
    }

    // Reading phase: (tasks taken, files submitted, -1, -1). Comparing phase: (position among all
    // valid files, number of valid files, duplicates in this bucket, review pairs in this bucket).
    virtual void progress_update(std::int64_t scanned, std::int64_t total, std::int64_t duplicates,
                                 std::int64_t review) = 0;

    // Where the scan's diagnostic lines go ("Building cache (threaded)...", "[DEBUG] ..."), one line per
    // call without its newline, on the thread that runs the scan. Standard output unless the front-end
    // chooses otherwise.
    virtual void diagnostic(std::string_view line);

    // Trouble the user should hear of although it changes nothing in the result, such as a fingerprint
    // store that cannot be used: one line per call, on the thread that runs the scan. A diagnostic line
    // unless the front-end chooses otherwise.
    virtual void notice(std::string_view line);
};

// Writes one diagnostic line to `worker`'s sink, or to standard output when there is no worker.
void write_diagnostic(ScanWorker* worker, std::string_view line);

// Writes one notice to `worker`, or to standard output when there is no worker.
void write_notice(ScanWorker* worker, std::string_view line);

// Bytes read from the start of a video or audio file for its digest.
inline constexpr std::int64_t MEDIA_DIGEST_BYTES = 10485760;

// Images whose header claims more pixels than this are refused, so that a crafted header cannot make
// the decoder allocate gigabytes.
inline constexpr std::int64_t MAX_IMAGE_PIXELS = 300'000'000;

// MD5 of the first 10 MiB (or the whole file when shorter); nothing when the file cannot be read.
std::optional<MediaDigest> get_file_hash(const Path& path);

// The fingerprint task for one path. Never throws: failures become an error record, an unreadable
// video or audio file, a symbolic link or a path of another kind gives no record.
std::optional<FingerprintRecord> process_single_file_threaded(const Path& path);

// Fingerprints `files` on a pool of min(8, hardware threads) threads, reporting one progress call per
// finished task and stopping early when the worker's running flag clears. Returns only when no task of
// its pool is running.
FingerprintCache build_cache(const PathList& files, ScanWorker* worker = nullptr);

// Number of pool threads: min(8, logical processors), 4 when the count is unknown.
unsigned fingerprint_pool_size();

// Sets up the image decoders once per process (libvips start-up, its cache off, one thread per
// operation, loaders limited to the kinds we read, its warnings kept off the console, one malloc arena
// so freed decode buffers are reused). The arena setting holds for the whole process that calls it, the
// window's too. Call from main before the first scan; safe to call more than once.
void init_image_decoding(const char* argv0);

// ---------------------------------------------------------------------------------------------
// Matcher

struct DuplicateGroup {
    Path master;
    PathList moved;
};

struct ReviewGroup {
    Path reference;
    PathList candidates;
};

using ReviewPair = std::pair<Path, Path>;  // (candidate, reference)

struct MatchOutcome {
    PathList strong_moves;
    std::vector<ReviewPair> review_moves;
    OrderedMap<DuplicateGroup> duplicate_groups;
    OrderedMap<ReviewGroup> review_groups;
};

// True when a file with `new_stats` should replace the keeper with `old_stats`: more pixels, then a
// larger size, then a strictly older modification time.
bool is_better(const FileStats& new_stats, const FileStats& old_stats);

// One pass over a bucket, in the order given. Every path of `files` must have entries in the three
// maps. Returns four empty results when the worker's running flag is found cleared.
MatchOutcome process(const PathList& files, const FingerprintMap& phash_cache, const FingerprintMap& dhash_cache,
                     const StatsMap& stats_cache, int threshold, ScanWorker* worker = nullptr,
                     std::int64_t offset = 0, std::int64_t total_files = 0);

// ---------------------------------------------------------------------------------------------
// Buckets

using BucketMap = OrderedMap<PathList>;

inline constexpr std::size_t MAX_BUCKET_SIZE = 800;

// Images by whole half-megapixels ("img_{n}"), video and audio by 512000-byte steps ("media_{n}").
BucketMap group_files_by_resolution(const PathList& files, const StatsMap& stats_cache);

// Splits, once, every bucket of more than `max_size` files by 100-KiB size steps ("{key}_{n}").
BucketMap split_large_groups(const BucketMap& groups, const StatsMap& stats_cache,
                             std::size_t max_size = MAX_BUCKET_SIZE);

// ---------------------------------------------------------------------------------------------
// Scan driver

struct ScanResult {
    PathList duplicates;
    std::vector<ReviewPair> review;
    Inventory inventory;
    std::int64_t true_total = 0;
    OrderedMap<DuplicateGroup> dup_groups;
    OrderedMap<ReviewGroup> review_groups;
    std::vector<std::string> errors;
    Path dup_folder;
    Path review_folder;
    std::int64_t duration = 0;  // whole seconds
    std::optional<Path> skipped_log;
    bool aborted = false;
    bool empty = false;                           // only the empty shape sets it
    std::optional<std::string> recoverable_size;  // only the complete shape has it
};

// How a scan may run beyond its folder and threshold; the defaults are what the window uses.
struct ScanOptions {
    // Reuse the fingerprints of files unchanged since an earlier scan, kept in the fingerprint store.
    bool use_fingerprint_store = true;
    // The store; by default fingerprints.sqlite in $XDG_CACHE_HOME/pairwick (~/.cache/pairwick).
    std::optional<Path> fingerprint_store_file;
    // Fingerprint threads; 0 for min(8, logical processors).
    unsigned fingerprint_threads = 0;
};

// One whole scan of `src`. Throws only for trouble with the whole run (the skipped-files log cannot be
// written); single files become error lines. The fingerprint store only saves reading files again: a
// scan with it gives the result a scan without it gives.
ScanResult run_cleaner(const Path& src, int threshold, ScanWorker* worker = nullptr,
                       const ScanOptions& options = {});

// "512 Bytes", "1.5 KB", "2.0 MB", "1.0 GB".
std::string format_size(std::int64_t bytes);

// ---------------------------------------------------------------------------------------------
// File actions

struct MoveResult {
    std::int64_t moved_count = 0;
    std::string recovered_size;
    std::string remaining_recoverable_size;
    std::int64_t recovered_bytes = 0;
    std::int64_t remaining_bytes = 0;
};

// Name of the sub-folder a file of this category goes to: "Images", "Videos", "Audio" or "Others".
std::string_view category_folder(MediaCategory category);

// What the move functions throw when a folder cannot be made or a file cannot be moved. The files
// moved before the failure stay moved; `moved_count` says how many, so a caller never has to guess.
struct MoveError : std::runtime_error {
    MoveError(const std::string& message, std::int64_t moved) : std::runtime_error(message), moved_count(moved) {}
    std::int64_t moved_count;
};

// What the move functions throw when `keep_going` was cleared: the file in hand was either moved whole or
// left where it was with no copy of it left behind, and `moved_count` files had moved before the stop.
struct MoveStopped : MoveError {
    using MoveError::MoveError;
};

struct MoveJournal;

// Optional company for a run of moves. With a journal, every move is recorded on disk before the next
// file starts; with `keep_going`, clearing the flag (from another thread or a signal handler) stops the
// run before the next file, and a copy across file systems between two of its chunks.
struct MoveControl {
    MoveJournal* journal = nullptr;
    const std::atomic<bool>* keep_going = nullptr;
};

// Moves every file into base_folder/{category}/, never replacing an existing entry. Throws MoveError at
// the first file that cannot be moved (MoveStopped on a stop); every earlier move stays done.
MoveResult move_files(const PathList& files, const Path& base_folder, const MoveControl& control = {});

// Same for the candidate of every pair; creates base_folder first, even for an empty list.
MoveResult move_review_files(const std::vector<ReviewPair>& pairs, const Path& base_folder,
                             const MoveControl& control = {});

struct TrashFailure {
    Path path;  // as given, before normalising
    std::string message;
};

// Sends each file to the system trash. A file that cannot go is printed as "Error deleting {path}:
// {message}" and returned; only a missing trash facility throws, before any file is touched.
std::vector<TrashFailure> stage_for_deletion(const PathList& files);

// ---------------------------------------------------------------------------------------------
// Action log

// Writes the plain-text report of the groups and error lines to `log_path`, replacing any file there.
// Throws when the file cannot be opened or written; the file is closed on every path.
void write_logs(const OrderedMap<DuplicateGroup>& dup_groups, const OrderedMap<ReviewGroup>& review_groups,
                const std::vector<std::string>& errors, const Path& log_path);

// The action log of a run of moves, kept on disk while the files move: each move is appended and synced
// before the next file starts, so whatever ends the run (a failure, a stop, a killed process) the files
// that moved are on record with their old and new paths. Owns its open file.
struct MoveJournal {
    Path path;
    int fd = -1;
    std::int64_t recorded = 0;      // moves recorded so far
    std::int64_t synced_at_ms = 0;  // steady clock, when the records last reached the disk

    MoveJournal() = default;
    MoveJournal(MoveJournal&& other) noexcept;
    MoveJournal& operator=(MoveJournal&& other) noexcept;
    MoveJournal(const MoveJournal&) = delete;
    MoveJournal& operator=(const MoveJournal&) = delete;
    ~MoveJournal();
};

enum class LogNaming {
    replace,    // an earlier file of that name is replaced, as write_logs does
    next_free,  // an existing name is never touched: "{stem}_1{ext}", "{stem}_2{ext}"... is taken instead
};

// Creates the journal at `log_path` (or the next free name) with its heading, reserves disk space for a
// record of every path in `to_move`, and syncs it. Throws std::system_error, before any file moves, when
// the log cannot be created or the disk has no room for it; then no file is left behind.
MoveJournal open_move_journal(const Path& log_path, LogNaming naming, const PathList& to_move);

// Appends "Moved: {from}" and "To: {to}" and syncs them. Throws std::system_error when that fails.
void record_move(MoveJournal& journal, const Path& from, const Path& to);

// After every move succeeded: replaces the journal, in one step, with the complete action log that
// write_logs writes. When that fails the journal stays, still naming every file that moved, and the
// failure is thrown.
void complete_move_journal(MoveJournal& journal, const OrderedMap<DuplicateGroup>& dup_groups,
                           const OrderedMap<ReviewGroup>& review_groups, const std::vector<std::string>& errors);

// After a failure or a stop: ends the journal with the reason, so the log reads as the record of an
// unfinished run. Never throws; what was recorded before stays whatever happens here.
void close_unfinished_move_journal(MoveJournal& journal, const std::string& reason) noexcept;

}  // namespace pairwick
