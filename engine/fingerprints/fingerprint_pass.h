// The fingerprint pass over numbered files: what build_cache does, kept in flat tables by file number
// instead of maps by path, and able to reuse the records of unchanged files from the fingerprint store.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "fingerprints/detail_file.h"
#include "fingerprints/fingerprint.h"
#include "fingerprints/fingerprint_store.h"
#include "fingerprints/packed_print.h"
#include "photo_tool_v16.h"

namespace pairwick {

// The paths of the files to read, numbered across up to three lists taken in turn, so that the scan
// can hand its inventory's images, videos and audio without copying a path.
struct PathTable {
    std::array<std::span<const Path>, 3> parts;

    std::size_t size() const { return parts[0].size() + parts[1].size() + parts[2].size(); }
    const Path& operator[](std::size_t number) const {
        for (const std::span<const Path>& part : parts) {
            if (number < part.size()) {
                return part[number];
            }
            number -= part.size();
        }
        return parts[2][number];  // out of range, as a span would be
    }
};

struct FingerprintTable {
    std::vector<RecordKind> kinds;         // by file number
    std::vector<PackedPrint> prints;       // by file number: image and media records
    std::vector<FileStats> stats;          // by file number: image and media records
    std::vector<FileIdentity> identities;  // by file number: the file as its record was taken
    std::vector<FileId> taken;             // numbers of the files whose records were taken, in that order
    std::vector<std::string> errors;       // "[ERROR] {path}: {message}", in the order taken
    std::size_t reused = 0;                // records that came from the store
    // Whole-file digests the store already held, by file number: only media files that once met a
    // file with their first 10 MiB have one.
    std::unordered_map<FileId, FullDigest> full_digests;
    // By file number: for a picture whose status alone changed since its record was made (its bytes
    // confirmed by their digest), its status-change time then; 0 for every other file.
    std::vector<std::int64_t> status_before_ns;
};

// The store is keyed by absolute path: the same relative path names other files from another folder.
struct StoreKeys {
    std::string working_folder;

    // Keys for paths relative to the current folder, as it is now.
    static StoreKeys here();
    std::string key_of(const Path& path) const {
        return !path.empty() && path.front() == '/' ? path : join_path(working_folder, path);
    }
};

struct FingerprintSettings {
    unsigned threads = 0;  // 0: fingerprint_pool_size()
    FingerprintStore* store = nullptr;
    DetailFile* details = nullptr;  // receives each picture's detail print, when given
};

// build_cache's collection over `paths`: the same lines printed, the same progress calls and stop
// test, the records taken in the order their tasks finish. With a store, a file whose stored record
// still matches it is not read again, and records read afresh are stored when their file did not
// change while it was read.
FingerprintTable fingerprint_files(const PathTable& paths, ScanWorker* worker,
                                   const FingerprintSettings& settings);

// The table as build_cache returns it: maps by path, in the order the records were taken.
FingerprintCache cache_of(FingerprintTable&& table, const PathTable& paths);

// Fingerprints `files` on a pool of min(8, hardware threads) threads, reporting one progress call per
// finished task and stopping early when the worker's running flag clears. Returns only when no task of
// its pool is running.
FingerprintCache build_cache(const PathList& files, ScanWorker* worker = nullptr);

}  // namespace pairwick
