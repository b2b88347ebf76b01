// Pairwick scan engine: the records every part of the engine shares, the worker contract, and the
// public engine functions. Qt-free by design: the window, the headless tool and the tests all use
// this header alone. (Its name is the engine's first one, kept so that every front-end includes it alike.)
#pragma once

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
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

// "tif" is the spelling most cameras, scanners and editors write.
inline constexpr std::array<std::string_view, 10> IMAGE_FORMATS{"png",  "jpg",  "jpeg", "bmp", "heic",
                                                                "heif", "webp", "tiff", "tif", "raw"};
// Beyond the common containers, what phones (3gp), camcorders (mts, m2ts, ts), discs (mpg) and browsers
// (webm, ogv) write.
inline constexpr std::array<std::string_view, 15> VIDEO_FORMATS{
    "mp4", "mov", "mkv", "avi", "wmv", "flv", "mpeg", "m4v", "webm", "3gp", "mpg", "mts", "m2ts", "ts", "ogv"};
inline constexpr std::array<std::string_view, 7> AUDIO_FORMATS{"mp3", "wav", "m4a", "flac", "aac", "ogg", "wma"};

// ---------------------------------------------------------------------------------------------
// Inventory

struct Inventory {
    PathList images;
    PathList videos;
    PathList audio;
    PathList others;
};

// Joins a directory path and an entry name, adding no separator when the directory already ends in one.
Path join_path(const Path& directory, std::string_view name);

// A folder's path without the slashes a shell's completion leaves at its end ("photos/" is "photos",
// "//" is "/"), so that every path under it is the folder, one '/', then the rest.
Path without_trailing_slashes(const Path& folder);

// A path split at its last '/': the folder that holds it ("." for a bare name, "/" for an entry of the
// root) and the entry's own name.
struct PathParts {
    Path folder;
    std::string name;
};
PathParts split_path(const Path& path);

// ---------------------------------------------------------------------------------------------
// Fingerprints

struct FileStats {
    // width x height as the decoder reports it; 0 for video and audio, save videos the re-encoded
    // search sampled
    std::int64_t pixels = 0;
    std::int64_t size = 0;  // bytes
    double mod_date = 0.0;  // seconds since the epoch, with fraction
    // Inside a folder the user protected: such a file is kept before any other and never moves. Set by
    // the scan from its options, never stored with the fingerprints.
    bool in_protected_folder = false;
    // What a picture's content is, by its first bytes (0 for a file that is not a picture), and whether
    // it names the camera that took it (a picture's EXIF, a sampled video's container): between copies
    // in different formats, or of a video, file size says nothing of which is the better one.
    std::uint8_t format = 0;
    bool camera = false;
    // A video's length in seconds when the re-encoded search sampled it; 0 otherwise.
    double duration = 0.0;
    bool operator==(const FileStats&) const = default;
};

// A file as stat describes it; two reads of a file that give equal identities read the same content,
// save for changes within the file system's clock granularity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;
    bool operator==(const FileIdentity&) const = default;

    // Still the file that was read: the same file (device and inode) with the same size and
    // modification time. The status-change time is left out, since a rename alone changes it.
    bool same_file_as(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size && mtime_ns == other.mtime_ns;
    }

    // Untouched since `other` was read: the same file, and not even its status changed. A file rewritten
    // with other content of the same size and its modification time put back (touch -r) still has a
    // new status-change time, which no call can set back. Not for a file since moved: a rename sets it.
    bool unchanged_since(const FileIdentity& other) const {
        return same_file_as(other) && ctime_ns == other.ctime_ns;
    }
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
// What both programs say of their copyright and licence after their version, as GNU programs do. The
// programs link FFmpeg as Debian builds it, with its GPL parts, so the whole is under the GPL.
inline constexpr const char* LICENCE_NOTICE =
    "Copyright (C) 2026-2027 The Pairwick developers\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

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
    // call without its newline, on the thread that runs the scan. Nowhere unless the front-end says
    // where: a library writes to no stream its caller owns.
    virtual void diagnostic(std::string_view line);

    // Trouble the user should hear of although it changes nothing in the result, such as a fingerprint
    // store that cannot be used: one line per call, on the thread that runs the scan. Nowhere unless the
    // front-end says where; each front-end shows it to its user.
    virtual void notice(std::string_view line);
};

// The four cleaning levels, for the window's buttons and the tool's --level alike: each one's name,
// and its threshold, the largest Hamming distance between two pictures' hashes that still links them.
struct CleaningLevel {
    std::string_view name;   // as the tool takes it
    std::string_view label;  // as the window shows it
    int threshold;
};
inline constexpr std::array<CleaningLevel, 4> CLEANING_LEVELS{{
    {"strict", "Strict", 0},
    {"balanced", "Balanced", 2},
    {"similar", "Similar", 5},
    {"broad", "Broad", 10},
}};
inline constexpr std::size_t DEFAULT_CLEANING_LEVEL = 1;  // Balanced

// Puts `text` in `file` in one step: written to a new file beside it (with the mode any new file of the
// user's gets), synced, and renamed over it, so that a reader never finds half of it. On any failure
// the new file is removed, `file` keeps whatever it held before, and std::system_error naming `file`
// is thrown.
void replace_file_atomically(const Path& file, std::string_view text);

// Bytes read from the start of a video or audio file for its digest.
inline constexpr std::int64_t MEDIA_DIGEST_BYTES = 10485760;

// Images whose header claims more pixels than this are refused, so that a crafted header cannot make
// the decoder allocate gigabytes.
inline constexpr std::int64_t MAX_IMAGE_PIXELS = 300'000'000;

// Sets up the image decoders once per process (libvips start-up, its cache off, one thread per
// operation, loaders limited to the kinds we read, its warnings kept off the console, one malloc arena
// so freed decode buffers are reused). The arena setting holds for the whole process that calls it, the
// window's too. Call from main before the first scan; safe to call more than once. Throws
// std::runtime_error, saying why, when libvips cannot start.
void init_image_decoding(const char* argv0);

// A colour picture for display: rows of width x 3 bytes, 8-bit sRGB.
struct ColourImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

struct Thumbnail {
    ColourImage image;  // empty when the file could not be read
    std::string error;  // why, in the words of an error line
    int width = 0;      // the picture's own size, as stored, before any reduction
    int height = 0;
    // make_frame_grid's frames of a video lie in `image` in this many columns and rows.
    int columns = 1;
    int rows = 1;
};

// The picture at `path` for display: fitting inside box x box, never enlarged, upright, in colour,
// decoded at a reduced size where the format allows. Reads any picture the scan reads, under the same
// limits; a file that cannot be read (or is no regular file) gives its error. A video gives a frame
// from its middle, decoded under the re-encoded search's bounds. Safe on any thread; never throws for
// a bad file.
Thumbnail make_thumbnail(const Path& path, int box);

// For a video, the frames the re-encoded search compares, in colour, in rows (those taken from the
// start above, those back from the end below) fitting inside box x box, so that two clips shown side by
// side meet moment by moment; for any other file, make_thumbnail's picture.
Thumbnail make_frame_grid(const Path& path, int box);

// Thumbnails kept in memory up to `max_bytes` of pixels, the least recently used dropped first, so a
// list scrolled end to end never holds more than that. Safe to use from several threads.
class ThumbnailCache {
public:
    explicit ThumbnailCache(std::size_t max_bytes);
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // The thumbnail of `path` made for `box`, marked as just used; nothing when it is not kept.
    std::shared_ptr<const Thumbnail> find(const Path& path, int box);
    // Keeps `thumbnail`, dropping the least recently used ones until all fit. One larger than the whole
    // bound is not kept.
    void put(const Path& path, int box, std::shared_ptr<const Thumbnail> thumbnail);
    std::size_t bytes() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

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

// ---------------------------------------------------------------------------------------------
// Buckets

using BucketMap = OrderedMap<PathList>;

inline constexpr std::size_t MAX_BUCKET_SIZE = 800;

// ---------------------------------------------------------------------------------------------
// Scan driver

// A folder the user protected: the path as given, and the folder it resolved to when the scan started.
struct ProtectedFolder {
    Path given;
    Path resolved;  // absolute, without links
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The folder `folder` names, resolved; nothing, with `why` set, when it is not a folder that can be reached.
std::optional<ProtectedFolder> resolve_protected_folder(const Path& folder, std::string& why);

struct ScannedFile {
    FileStats stats;
    FileIdentity identity;
    // The fingerprint the file was matched by: a picture's two perceptual hashes, or the halves of a
    // video or audio file's digest.
    std::uint64_t print_first = 0;
    std::uint64_t print_second = 0;
    bool media = false;
};

// What the scan saw of each file of its groups, by path, in the order noted. A library of copies names
// nearly every file in a group: each path is held here once, packed with the others, rather than as a
// string of its own beside those of the groups.
class ScannedFiles {
public:
    struct Entry {
        std::string_view path;
        const ScannedFile& file;
    };
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        const_iterator(const ScannedFiles& files, std::size_t number) : files_(&files), number_(number) {}
        Entry operator*() const { return {files_->path_of(number_), files_->files_[number_]}; }
        const_iterator& operator++() {
            ++number_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return number_ == other.number_; }

    private:
        const ScannedFiles* files_;
        std::size_t number_;
    };

    // Notes `file` under `path`; false, and nothing changed, when `path` is noted already.
    bool insert(std::string_view path, const ScannedFile& file);
    // What was noted under `path`, or null.
    const ScannedFile* find(std::string_view path) const;
    ScannedFile* find(std::string_view path);
    // The same, for a path that must be there: std::out_of_range otherwise.
    const ScannedFile& at(std::string_view path) const;
    std::size_t size() const { return files_.size(); }
    bool empty() const { return files_.empty(); }
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, files_.size()}; }

private:
    struct Place {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    std::string_view path_of(std::size_t number) const;
    std::optional<std::size_t> number_of(std::string_view path) const;
    void put_in_slot(std::size_t number);
    void grow_slots();

    // The paths, one after another, in blocks that never move once made, so that no growth copies
    // them; a path longer than a block has one of its own.
    std::vector<std::string> blocks_;
    std::deque<Place> places_;
    std::deque<ScannedFile> files_;
    // Open addressing by the path's hash: the entry's number + 1, or 0 for a free slot.
    std::vector<std::uint32_t> slots_;
};

// How a scan ended: the one answer every front-end reads.
enum class ScanEnding {
    complete,                 // every bucket was matched
    empty,                    // no file could be compared (a stop before the first file was read ends here too)
    aborted,                  // stopped after files were read and before matching: nothing to act on
    stopped_during_matching,  // the buckets matched before the stop are in the result
};

struct ScanResult {
    PathList duplicates;
    bool similar_videos = false;  // re-encoded videos were looked for
    std::vector<ReviewPair> review;
    Inventory inventory;
    std::int64_t true_total = 0;
    OrderedMap<DuplicateGroup> dup_groups;
    OrderedMap<ReviewGroup> review_groups;
    std::vector<std::string> errors;
    Path dup_folder;
    Path review_folder;
    std::int64_t duration = 0;     // whole seconds
    double elapsed_seconds = 0.0;  // the same, with its fraction
    std::optional<Path> skipped_log;
    bool aborted = false;
    bool empty = false;                             // only the empty shape sets it
    std::optional<std::string> recoverable_size;    // only the complete shape has it
    std::optional<std::int64_t> recoverable_bytes;  // the same, in bytes
    ScanEnding ending = ScanEnding::complete;
    bool stop_asked = false;                         // the worker was asked to stop, whatever the ending
    Path folder;                                     // the scanned folder, as given
    bool resized = false;                            // pictures were compared whatever their resolution
    std::vector<ProtectedFolder> protected_folders;  // as resolved when the scan started
    // What the scan saw of every file of a group (keepers, references, duplicates and candidates), as
    // the fingerprint was taken: a file is acted on only while it is still that file.
    ScannedFiles scanned;
};

// How a scan may run beyond its folder and threshold; the defaults are what the window uses.
struct ScanOptions {
    // Reuse the fingerprints of files unchanged since an earlier scan, kept in the fingerprint store.
    bool use_fingerprint_store = true;
    // The store; by default fingerprints.sqlite in $XDG_CACHE_HOME/pairwick (~/.cache/pairwick).
    std::optional<Path> fingerprint_store_file;
    // Fingerprint threads; 0 for min(8, the processors this process may use, by its affinity and CPU quota).
    unsigned fingerprint_threads = 0;
    // The store's clock, in nanoseconds since the epoch; none for the system's. A file changed less than
    // a few seconds before its scan by this clock is read afresh by the next scan too.
    std::int64_t (*store_clock)() = nullptr;
    // Also find resized and squashed copies: every picture is compared with every other, whatever its
    // resolution or shape, and a picture may match a keeper of any pixel count or file size. The file
    // with more pixels is kept, so the original stays and the smaller copy moves. Video and audio are
    // compared as always.
    bool find_resized = false;
    // Folders whose files never move: a group keeps one of their files before any other, and no action
    // moves or trashes a file inside one. Each is resolved (links, "..", a trailing slash) when the scan
    // starts; one that cannot be resolved protects nothing, and the scan says so in a notice.
    PathList protected_folders;
    // Also find re-encoded videos: the same clip at another size, bitrate or codec, in another
    // container, or with bars added. A few frames of each video are decoded and hashed; a clip whose
    // frames all agree is a copy, one whose frames mostly agree is for review. The video with the most
    // picture inside its bars is kept, then the longer, then the one whose container names its camera,
    // then the older. Off, video is matched by its digest alone.
    bool find_similar_videos = false;
    // Write the skipped-files log of the files of other kinds (into the scanned folder, or the user's
    // state folder when that cannot take it). A front-end that writes into the folder only when it acts
    // turns it off for a scan that only reads.
    bool write_skipped_log = true;
};

// One whole scan of `src` (the name is the scan's first one, "clean" as the program cleans a folder). Pictures are
// compared within buckets of similar resolution (or all together with `find_resized`), video and audio within
// buckets of similar size; each bucket is matched whole, so whether two files match never depends on what else the
// folder holds. Throws only for trouble with the whole run (the skipped-files log cannot be written); single files
// become error lines. The fingerprint store only saves reading files again: a scan with it gives the result a scan
// without it gives.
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

struct TrashFailure {
    Path path;  // as given, before normalising
    std::string message;
};

// One file an action may move or send to the trash, and the file that stays in its place (its keeper
// or its review reference).
struct ActionItem {
    Path path;
    Path kept;
};

// What an action acts on: duplicates go to the scan's "Duplicates" folder, review candidates to its
// "For Review" folder. `with_review` also makes that folder when no candidate is chosen, as Move Review
// always has, so the folder the user is shown exists.
struct ActionSelection {
    std::vector<ActionItem> duplicates;
    std::vector<ActionItem> review;
    bool with_review = false;
};

// The scan's own lists: every duplicate with its keeper, every review candidate with its reference, save
// the files in protected folders, which never move.
ActionSelection default_selection(const ScanResult& result, bool duplicates, bool review);

// ---------------------------------------------------------------------------------------------
// Findings: the groups as the user sees and changes them before acting

// really_kept of every duplicate group's master, in the order of result.dup_groups; one pass for all.
PathList really_kept_all(const ScanResult& result);

// How far apart two pictures' fingerprints are: the bits in which their perceptual hashes differ.
struct HashDistance {
    int p = 0;  // pHash
    int d = 0;  // dHash
};

// The distance between two scanned pictures; nothing when either is not a picture the scan saw.
std::optional<HashDistance> hash_distance(const ScanResult& result, const Path& a, const Path& b);

enum class GroupKind { duplicates, review };

// One file that stays and the files found like it. Duplicate groups joined by a displaced keeper are
// one group here, under the file really kept. `move[i]` says whether files[i] is chosen to move;
// files[keeper] never is, so a group always keeps a file, and neither is a file in a protected folder.
struct FindingGroup {
    GroupKind kind = GroupKind::duplicates;
    PathList files;  // the keeper first, as the scan chose it; then the others in the scan's order
    std::vector<bool> move;
    std::size_t keeper = 0;
    std::size_t scan_keeper = 0;            // the keeper the scan chose, to tell the user's choice from it
    std::vector<bool> in_protected_folder;  // files[i] lies in a protected folder: it never moves
    std::vector<Path> moved_to;             // where an action of this session took files[i]; empty: in place

    // Every file lies in a protected folder, so the group moves nothing whatever is chosen.
    bool all_protected() const;
};

struct Findings {
    std::vector<FindingGroup> groups;  // duplicate groups, then review groups
};

// The scan's choice: in each group every file but the keeper is chosen to move (a review group's
// reference is its keeper, its candidates the others). Acting on it acts on exactly the scan's lists.
Findings findings_of(const ScanResult& result);

// Why files[file] moves or stays, the one reason every front-end shows: "kept", "stays: in a protected
// folder", "stays: your choice", "another file kept: your choice", "looks alike: for review", or why the
// scan kept the other file ("fewer pixels (270000 against 1080000)", "smaller file", "newer", ...).
std::string reason_of(const ScanResult& result, const FindingGroup& group, std::size_t file);

// Why the scan kept `kept` rather than its copy `copy` ("fewer pixels (270000 against 1080000)",
// "another format, newer", "smaller file", "newer", ...), from what the scan read of both.
std::string why_not_kept(const ScanResult& result, const Path& copy, const Path& kept);

// Chooses whether files[file] moves. Refused (false, nothing changes) for the keeper, for a file in a
// protected folder, and for a choice that would leave the group without a file that stays.
bool set_move(FindingGroup& group, std::size_t file, bool move);

// Makes files[file] the file that stays and the old keeper a file that moves (unless it is protected).
void keep_instead(FindingGroup& group, std::size_t file);

enum class KeepRule { oldest, largest, most_pixels, in_folder };

// In every group, makes the file that best fits `rule` the keeper (ties keep the current keeper; for
// in_folder, the first file directly or deeper inside `folder`, and groups with none stay as they are).
// A group holding files in a protected folder keeps one of them: the rule chooses among those alone.
// The stats are the scan's. Returns how many groups changed their keeper.
std::size_t keep_by_rule(Findings& findings, const ScanResult& result, KeepRule rule, const Path& folder = {});

struct MovedFile;

// Follows an action: each file it moved (or sent to the trash) is marked with where it went and is no
// longer chosen, since it is not where the scan saw it; `put_back` files, returned by an undo, are in
// their place again and chosen as they were before they moved.
void note_moved(Findings& findings, const std::vector<MovedFile>& moved);
void note_put_back(Findings& findings, const PathList& put_back);

// What the actions move: the chosen files of duplicate groups into "Duplicates" and of review groups
// into "For Review", each with its group's keeper as the file that stays. Unchanged findings give
// exactly default_selection's lists, in the scan's order.
ActionSelection selection_of(const Findings& findings, const ScanResult& result, bool duplicates, bool review);

enum class ActionKind { move, trash };

// Told after each file an action or an undo has dealt with (acted on or left), with how many of how many
// files it has; called on the thread that runs the action, so a front-end passes it on to its own.
using ActionProgress = std::function<void(std::int64_t done, std::int64_t total)>;

struct ActionRequest {
    ActionKind kind = ActionKind::move;
    ActionSelection selection;
    // The log "log_{stamp}.txt" goes here, under the next free name: an earlier log is never replaced.
    Path log_folder;
    // Clearing it (from another thread or a signal handler) stops the run before the next file, and a
    // copy across file systems between two of its chunks.
    const std::atomic<bool>* keep_going = nullptr;
    ActionProgress progress;  // may be empty
};

enum class LeftReason {
    changed,           // not the file that was scanned any more (or gone, or reached only through a link)
    kept_file,         // the same file as the one that stays (a hard link, or one file seen twice through a mount)
    kept_changed,      // the file that stays in its place is gone or no longer the file the scan read
    protected_folder,  // inside a folder the user protected
};

// What `reason` says of one file left and of several, after their count ("1 file was left because it
// changed since the scan"), the same words in every front-end; LEFT_REASONS is the order they are said in.
struct LeftWords {
    const char* one;
    const char* many;
};
LeftWords left_because(LeftReason reason);
inline constexpr std::array<LeftReason, 4> LEFT_REASONS{LeftReason::changed, LeftReason::kept_file,
                                                        LeftReason::kept_changed, LeftReason::protected_folder};

struct LeftFile {
    Path path;
    LeftReason reason;
    std::string detail;
};

struct MovedFile {
    Path from;
    Path to;  // for the trash, the entry in the trash's files/ folder
};

enum class ActionEnding {
    done,            // every chosen file was acted on or left for a reason in `left`
    log_not_made,    // the log could not be created: nothing was touched
    failed,          // a folder could not be made or a file could not be moved; `message` says why
    stopped,         // `keep_going` was cleared
    log_incomplete,  // every file was acted on, but the full log could not replace the journal
    no_trash,        // the system has no trash: nothing was touched
    busy,            // another action is moving files in the same folder: nothing was touched
};

struct ActionReport {
    ActionEnding ending = ActionEnding::done;
    std::string message;
    MoveResult duplicates;  // counts and sizes of what moved from each list
    MoveResult review;
    std::vector<MovedFile> moved;  // in the order they moved
    std::vector<LeftFile> left;
    std::vector<TrashFailure> trash_failures;
    Path log_path;  // empty when no log was made

    std::int64_t moved_count() const { return duplicates.moved_count + review.moved_count; }
    std::int64_t changed_count() const;
    std::int64_t kept_file_count() const;
    std::int64_t kept_changed_count() const;
    std::int64_t left_count(LeftReason reason) const;  // files left for `reason`
};

// The one way files are moved or sent to the trash. Every file is reached by descriptor from the scanned
// folder without following a link, acted on only while it is the file the scan read (its status-change
// time included) and not the file that stays, and only while the file that stays in its place is still
// there and still the file the scan read, so a group never loses its last copy; moved without replacing
// anything. The log is a journal written ahead: each move is on
// record before it happens and marked done after, so however the run ends, every moved file can be
// found and put back; a finished run's log holds every group with its kept file (but for the copies a group's
// "Moved:" lists, which are only those this run moved, the others following under "Stayed:"), then why
// each kept file is kept and where each file went.
ActionReport run_action(const ScanResult& result, const ActionRequest& request);

// What run_action would do, touching nothing: one step a file, with the name it would take now.
struct PlannedStep {
    Path from;
    Path to;  // empty for the trash
    std::optional<LeftFile> left;
};
std::vector<PlannedStep> plan_action(const ScanResult& result, const ActionRequest& request);

struct UndoReport {
    ActionEnding ending = ActionEnding::done;
    std::string message;
    std::int64_t put_back = 0;
    std::vector<LeftFile> not_put_back;     // `detail` says why each stays where it is
    PathList returned;                      // every file put back, at the place it had before it moved
    std::vector<FileIdentity> returned_as;  // by `returned`: each file as it is now, back at its place
    // Files the log moved that were back at their old place already (an undo run again after it was
    // stopped or cut off): done, not left.
    std::int64_t already_home = 0;
    // What a run killed while it copied a file left at the destination (the first part of the file,
    // whose original is whole at its place): removed.
    PathList removed_cut_off_copies;
    Path log_path;  // the undo's own log, itself a journal that can be undone
};

// Puts back every file a log's moves or trashings moved, newest first: a file goes back only while it
// is still the file that was moved, through folders walked without following links, and never over
// an entry now at its old place. Writes "undo_{stamp}.txt" beside the log (in the user's state folder
// when that disk is full). The log is read as untrusted
// input: it acts only in the folder the log names when that folder is absolute and is the very folder
// that holds the log, as an action writes it, and takes back only entries of the user's own trash
// folders; a log refused
// gives log_not_made with the reason, and nothing is touched.
// A file in a protected folder (one the log names, or one of `protected_folders`) stays where it is.
UndoReport undo_action(const Path& log_path, const std::atomic<bool>* keep_going = nullptr,
                       const ActionProgress& progress = {}, const PathList& protected_folders = {});

// Files an undo put back are still the files the scan read, though putting them back changed their
// status-change time (and, across disks, their inode): each of `result`'s records of a file in
// `report.returned` with the size and modification time it has now takes the identity it has now, so
// that a later action acts on it again.
void note_put_back(ScanResult& result, const UndoReport& report);

}  // namespace pairwick
