// The fingerprint store: what the fingerprint task found for each file, kept between scans in one SQLite
// file in the user's cache folder, so that a rescan reads only the files that changed.
//
// A record is trusted only for a file whose device, inode, size, modification and status-change times
// are all what they were when it was read, and only when its own checksum still matches. Any trouble
// with the store (damage, a lock held too long, a read-only or full disk, a store of a newer version)
// is told once on standard output and the scan goes on without it: the store can make a scan faster,
// never different.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fingerprints/content_digest.h"
#include "fingerprints/detail_print.h"
#include "fingerprints/packed_print.h"
#include "fingerprints/video_print.h"
#include "photo_tool_v16.h"

namespace pairwick {

// A file changed less than this long before it was read may change again without its times showing
// it (file systems keep times at a granularity of up to two seconds), so its record is not stored.
inline constexpr std::int64_t RACY_SECONDS = 3;

// The clock the store goes by: nanoseconds since the epoch. It decides whether a file changed long
// enough ago for its record to be kept, and which day records were last seen; tests hand in a later one
// instead of waiting for the files they just wrote to age.
using StoreClock = std::int64_t (*)();
std::int64_t system_clock_ns();

// Records not seen by any scan for this long are dropped.
inline constexpr std::int64_t STORE_KEEP_DAYS = 90;

// What the store keeps for one path.
// How fingerprints are made. Raise it with every change to decoding or hashing that changes what a
// file's fingerprint is (the fingerprint method test pins today's values and fails on such a change):
// the store then hands back only fingerprints made the current way, and reads every file once more.
// 2: CMYK JPEGs without a profile are read the plain way.
// 3: pictures of any format that cost more than the decode bounds to decode are refused.
// 4: pictures are hashed upright, as their orientation tag shows them, and keep a detail print.
// 5: the detail print keeps brightness alone; colour is looked at only for pairs whose prints agree.
inline constexpr std::int64_t FINGERPRINT_METHOD = 5;

// The MD5 of a whole video or audio file, made only once its first 10 MiB matched another's.
using FullDigest = std::array<std::uint8_t, 16>;

struct StoredPrint {
    FileIdentity identity;
    PackedPrint print;  // a media digest as its 16 bytes, big-endian, in `first` then `second`
    std::int64_t pixels = 0;
    std::int64_t seen_day = 0;  // days since the epoch (UTC) of the last scan that met the file
    std::uint8_t format = 0;    // FileStats::format
    bool camera = false;
    std::optional<DetailPrint> detail;      // a picture's
    std::optional<FullDigest> full_digest;  // a video's or audio file's, once made
    // The whole file's bytes when the record was made: a record of a file whose status alone changed
    // since (same device, inode, size and modification time) stands when the file still has them.
    std::optional<ContentDigest> content_digest;
};

struct StoreRecord {
    std::string key;  // the file's absolute path
    StoredPrint stored;
};

struct FingerprintStore;
struct FingerprintStoreCloser {
    void operator()(FingerprintStore* store) const;
};
// Closing prunes old records (at most once a day) and sets a store found damaged aside, so that the
// next scan starts a new one.
using FingerprintStoreHandle = std::unique_ptr<FingerprintStore, FingerprintStoreCloser>;

// $XDG_CACHE_HOME/pairwick/fingerprints.sqlite, or ~/.cache/pairwick/... when XDG_CACHE_HOME is unset
// or not absolute; nothing when neither gives a folder.
std::optional<Path> default_fingerprint_store_file();

struct OpenedStore {
    FingerprintStoreHandle store;  // none when the store cannot be used at all
    std::string notice;            // what the user should hear of, or empty
};

// Opens the store at `file`, creating it and its folder when missing. A damaged file is set aside and
// replaced by a new store, and the notice says so; a store that cannot be used gives none, and the
// notice says why.
OpenedStore open_fingerprint_store(const Path& file, StoreClock clock = system_clock_ns);

// The store's clock, read now.
std::int64_t store_now_ns(const FingerprintStore& store);

// Days since the epoch, the unit of `seen_day`, as the store counts today.
std::int64_t store_today(const FingerprintStore& store);

// Most keys one lookup takes.
inline constexpr std::size_t STORE_LOOKUP_BATCH = 256;

// Looks up at most STORE_LOOKUP_BATCH keys in one query; `found[i]` becomes the intact record of
// `keys[i]`, or nothing. Lookups may come from any thread, one at a time, beside store_save.
void store_lookup(FingerprintStore& store, std::span<const std::string> keys,
                  std::vector<std::optional<StoredPrint>>& found);

// Writes `records` and marks `seen_keys` as seen today, in one transaction. From one thread only.
void store_save(FingerprintStore& store, std::span<const StoreRecord> records,
                std::span<const std::string> seen_keys);

// Keeps the full digest of the file at `key`, made while it was `identity`; a record of another state
// of the file is left alone. From one thread only.
void store_save_full_digest(FingerprintStore& store, const std::string& key, const FileIdentity& identity,
                            const FullDigest& digest);

// A video's print for the re-encoded search, stored as its file was when the print was made.
struct StoredVideo {
    std::string key;  // the file's absolute path
    FileIdentity identity;
    VideoPrint print;
};

// The intact print stored for `key`, made the current way, when the file is still `identity`.
std::optional<VideoPrint> store_lookup_video(FingerprintStore& store, const std::string& key,
                                             const FileIdentity& identity);
// Writes `videos` (seen today) in one transaction. From one thread only.
void store_save_videos(FingerprintStore& store, std::span<const StoredVideo> videos);

// How the close look compares two pictures. Raise it with every change to the close look or its
// tolerances: stored looks of another method are never used.
inline constexpr std::int64_t CLOSE_LOOK_METHOD = 1;

// Two pictures the close look compared, by key (`first` the lesser) and as each file was when it looked.
struct ClosePair {
    std::string first;
    FileIdentity first_identity;
    std::string second;
    FileIdentity second_identity;
};

// Whether the close look found the pair copies, when it looked at both files as they still are. From
// one thread, beside store_save.
std::optional<bool> store_lookup_close_look(FingerprintStore& store, const ClosePair& pair);
// Keeps what the close look found of each pair (seen today), in one transaction. From one thread only.
void store_save_close_looks(FingerprintStore& store, std::span<const std::pair<ClosePair, bool>> looks);

// The message about trouble met since the store was opened, once; nothing otherwise.
std::optional<std::string> take_store_notice(FingerprintStore& store);

// The identity stat gives.
FileIdentity identity_of(const struct stat& info);

}  // namespace pairwick
