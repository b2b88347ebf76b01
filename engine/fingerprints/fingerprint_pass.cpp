#include "fingerprints/fingerprint_pass.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips8>

#include <cerrno>
#include <limits>
#include <mutex>

#include "decoding/media_category.h"
#include "fingerprints/content_digest.h"
#include "fingerprints/diagnostics.h"
#include "fingerprints/task_pool.h"

namespace pairwick {

namespace {

constexpr std::int64_t NANOSECONDS = 1'000'000'000;

// Stored and seen records are written in batches of this many, each in one transaction.
constexpr std::size_t STORE_WRITE_BATCH = 256;

std::string current_folder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return "/";  // a folder that vanished: relative paths cannot be read either
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The stored records of the files being read, fetched a batch of consecutive files at a time as the
// tasks reach them. Tasks start in file order and at most a few run at once, so the two latest batches
// nearly always hold what a task asks for; one that does not is fetched again.
class StoredBatches {
public:
    StoredBatches(FingerprintStore& store, const PathTable& paths, const StoreKeys& keys)
        : store_(store), paths_(paths), keys_(keys) {}

    std::optional<StoredPrint> find(std::size_t file) {
        const std::size_t number = file / STORE_LOOKUP_BATCH;
        std::lock_guard lock(mutex_);
        Batch& batch = batches_[number % batches_.size()];
        if (batch.number != number) {
            load(batch, number);
        }
        return batch.records[file - number * STORE_LOOKUP_BATCH];
    }

private:
    struct Batch {
        std::size_t number = std::numeric_limits<std::size_t>::max();
        std::vector<std::optional<StoredPrint>> records;
    };

    void load(Batch& batch, std::size_t number) {
        const std::size_t first = number * STORE_LOOKUP_BATCH;
        const std::size_t end = std::min(paths_.size(), first + STORE_LOOKUP_BATCH);
        std::vector<std::string> keys;
        keys.reserve(end - first);
        for (std::size_t file = first; file < end; ++file) {
            keys.push_back(keys_.key_of(paths_[file]));
        }
        store_lookup(store_, keys, batch.records);
        batch.number = number;
    }

    FingerprintStore& store_;
    const PathTable& paths_;
    const StoreKeys& keys_;
    std::mutex mutex_;
    std::array<Batch, 2> batches_;
};

// What one task hands the collecting thread.
struct TaskOutcome {
    FileId file = 0;
    FileReading reading;
    bool reused = false;
    bool keep = false;          // a fresh record the store may keep
    bool refresh_seen = false;  // a reused record last seen on an earlier day
    std::optional<FullDigest> full_digest;
    std::optional<ContentDigest> content_digest;  // a picture's whole bytes, for the record kept
    std::int64_t status_before_ns = 0;            // a confirmed picture's status-change time before
};

// The detail print goes to the scan's file from the task's own thread; the collecting thread needs it
// only to store a fresh record.
void hand_over_detail(TaskOutcome& outcome, DetailFile* details) {
    if (details != nullptr && outcome.reading.kind == RecordKind::image && outcome.reading.detail) {
        details->put(outcome.file, *outcome.reading.detail);
    }
    if (!outcome.keep) {
        outcome.reading.detail.reset();
    }
}

double mod_date_of(std::int64_t mtime_ns) {
    // As the fresh reading computes it from stat's seconds and nanoseconds, to the last bit.
    std::int64_t seconds = mtime_ns / NANOSECONDS;
    std::int64_t nanoseconds = mtime_ns % NANOSECONDS;
    if (nanoseconds < 0) {
        --seconds;
        nanoseconds += NANOSECONDS;
    }
    return static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9;
}

// A stored record stands for the file only while the file is exactly as it was, and only for the kind
// of fingerprint its name asks for.
std::optional<FileReading> reuse(const std::optional<StoredPrint>& stored, const FileIdentity& now,
                                 const Path& path) {
    if (!stored || stored->identity != now ||
        stored->print.media != (media_category(path) != MediaCategory::images)) {
        return std::nullopt;
    }
    // A picture's record is whole only with its detail print.
    if (!stored->print.media && !stored->detail) {
        return std::nullopt;
    }
    FileReading reading;
    reading.kind = stored->print.media ? RecordKind::media : RecordKind::image;
    reading.print = stored->print;
    reading.stats = {stored->pixels, now.size, mod_date_of(now.mtime_ns)};
    reading.stats.format = stored->format;
    reading.stats.camera = stored->camera;
    reading.after = now;
    reading.detail = stored->detail;
    return reading;
}

// Only the status-change time moved since the record was made (a hard link, chmod, chown, an extended
// attribute): device, inode, size and modification time are as recorded, and so is the picture's kind.
bool only_status_changed(const StoredPrint& stored, const FileIdentity& now, const Path& path) {
    FileIdentity recorded = stored.identity;
    recorded.ctime_ns = now.ctime_ns;
    return recorded == now && !stored.print.media && media_category(path) == MediaCategory::images &&
           stored.detail && stored.content_digest;
}

// The task: the stored record when it still stands, else a fresh reading. A fresh record may be kept
// only when the file did not change while it was read, and changed last long enough ago that a change
// during the read would have moved its status-change time.
TaskOutcome read_task(std::size_t file, const PathTable& paths, StoredBatches* stored_batches,
                      const FingerprintStore* store, std::int64_t today) {
    const Path& path = paths[file];
    TaskOutcome outcome;
    outcome.file = static_cast<FileId>(file);
    struct stat info {};
    const bool regular = stored_batches != nullptr && media_category(path) != MediaCategory::others &&
                         ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (!regular) {
        outcome.reading = read_fingerprint(path);
        return outcome;
    }
    const std::int64_t started_ns = store_now_ns(*store);
    const FileIdentity before = identity_of(info);
    const std::optional<StoredPrint> stored = stored_batches->find(file);
    if (std::optional<FileReading> reused = reuse(stored, before, path)) {
        outcome.reading = std::move(*reused);
        outcome.reused = true;
        outcome.refresh_seen = stored->seen_day < today;
        outcome.full_digest = stored->full_digest;
        return outcome;
    }
    // A file changes its bytes without its status-change time only through the clock: a status change
    // long enough ago, with the bytes as digested, is the file the record was made of. Reading and
    // digesting it costs a small part of a decode; the record is kept again with the new time.
    const bool settled = before.ctime_ns + RACY_SECONDS * NANOSECONDS < started_ns;
    if (stored && settled && only_status_changed(*stored, before, path) &&
        content_digest_of(path, before) == stored->content_digest) {
        StoredPrint refreshed = *stored;
        refreshed.identity = before;
        outcome.reading = std::move(*reuse(refreshed, before, path));
        outcome.reused = true;
        outcome.keep = true;
        outcome.content_digest = stored->content_digest;
        outcome.status_before_ns = stored->identity.ctime_ns;
        return outcome;
    }
    outcome.reading = read_fingerprint(path);
    outcome.keep = (outcome.reading.kind == RecordKind::image || outcome.reading.kind == RecordKind::media) &&
                   outcome.reading.after == before && settled;
    // A picture's bytes are in the page cache now: their digest costs little beside the decode. A video
    // is read for its first 10 MiB only, and is not read whole for this.
    if (outcome.keep && outcome.reading.kind == RecordKind::image) {
        outcome.content_digest = content_digest_of(path, before);
    }
    return outcome;
}

TaskOutcome run_task(std::size_t file, const PathTable& paths, StoredBatches* stored_batches,
                     const FingerprintStore* store, std::int64_t today, DetailFile* details) {
    TaskOutcome outcome = read_task(file, paths, stored_batches, store, today);
    hand_over_detail(outcome, details);
    return outcome;
}

void take(FingerprintTable& table, const TaskOutcome& outcome, const Path& path) {
    const FileReading& reading = outcome.reading;
    table.kinds[outcome.file] = reading.kind;
    if (reading.kind == RecordKind::none) {
        return;
    }
    table.taken.push_back(outcome.file);
    if (reading.kind == RecordKind::error) {
        table.errors.push_back("[ERROR] " + path + ": " + reading.message);
        return;
    }
    table.prints[outcome.file] = reading.print;
    table.stats[outcome.file] = reading.stats;
    if (reading.after) {
        table.identities[outcome.file] = *reading.after;
    }
    table.reused += outcome.reused ? 1 : 0;
    if (outcome.status_before_ns != 0) {
        table.status_before_ns[outcome.file] = outcome.status_before_ns;
    }
    if (outcome.full_digest) {
        table.full_digests.emplace(outcome.file, *outcome.full_digest);
    }
}

// Records for the store, written a batch at a time by the collecting thread.
struct StoreWrites {
    FingerprintStore* store = nullptr;
    const StoreKeys* keys = nullptr;
    std::vector<StoreRecord> records;
    std::vector<std::string> seen;

    void add(const TaskOutcome& outcome, const Path& path) {
        if (store == nullptr || (!outcome.keep && !outcome.refresh_seen)) {
            return;
        }
        if (outcome.refresh_seen) {
            seen.push_back(keys->key_of(path));
        } else {
            const FileReading& reading = outcome.reading;
            records.push_back({keys->key_of(path),
                               {*reading.after, reading.print, reading.stats.pixels, 0, reading.stats.format,
                                reading.stats.camera, reading.detail, std::nullopt, outcome.content_digest}});
        }
        if (records.size() + seen.size() >= STORE_WRITE_BATCH) {
            flush();
        }
    }
    void flush() {
        if (store != nullptr) {
            store_save(*store, records, seen);
        }
        records.clear();
        seen.clear();
    }
};

void pass_on_store_notice(FingerprintStore* store, ScanWorker* worker) {
    if (store != nullptr) {
        if (std::optional<std::string> notice = take_store_notice(*store)) {
            write_notice(worker, *notice);
        }
    }
}

}  // namespace

StoreKeys StoreKeys::here() {
    return {current_folder()};
}

FingerprintTable fingerprint_files(const PathTable& paths, ScanWorker* worker,
                                   const FingerprintSettings& settings) {
    const std::size_t count = paths.size();
    FingerprintTable table;
    table.kinds.assign(count, RecordKind::none);
    table.prints.resize(count);
    table.stats.resize(count);
    table.identities.resize(count);
    table.status_before_ns.assign(count, 0);
    write_diagnostic(worker, "");
    write_diagnostic(worker, "Building cache (threaded)...");

    const StoreKeys keys{settings.store != nullptr ? StoreKeys::here() : StoreKeys{}};
    std::optional<StoredBatches> stored_batches;
    if (settings.store != nullptr) {
        stored_batches.emplace(*settings.store, paths, keys);
    }
    const std::int64_t today = settings.store != nullptr ? store_today(*settings.store) : 0;
    StoreWrites writes{settings.store, &keys, {}, {}};
    {
        // libvips keeps per-thread buffers that are released only when the thread says it is done.
        TaskPool<TaskOutcome> pool(
            settings.threads != 0 ? settings.threads : fingerprint_pool_size(), count,
            [&](std::size_t file) {
                return run_task(file, paths, stored_batches ? &*stored_batches : nullptr, settings.store, today,
                                settings.details);
            },
            [] { vips_thread_shutdown(); });
        std::int64_t completed = 0;
        const auto total = static_cast<std::int64_t>(count);
        while (std::optional<TaskOutcome> finished = pool.next_finished()) {
            if (worker != nullptr && !worker->_is_running.load()) {
                pool.cancel_queued();
                break;
            }
            ++completed;
            const Path& path = paths[finished->file];
            take(table, *finished, path);
            writes.add(*finished, path);
            pass_on_store_notice(settings.store, worker);
            if (worker != nullptr) {
                worker->progress_update(completed, total, -1, -1);
            }
        }
    }  // leaving the pool waits for the running tasks
    writes.flush();
    pass_on_store_notice(settings.store, worker);
    write_diagnostic(worker, "");
    write_diagnostic(worker, "Cache complete.");
    return table;
}

FingerprintCache cache_of(FingerprintTable&& table, const PathTable& paths) {
    FingerprintCache cache;
    for (FileId file : table.taken) {
        const Path& path = paths[file];
        if (table.kinds[file] == RecordKind::error) {
            cache.stats_cache.insert({path, std::nullopt});
            continue;
        }
        const PackedPrint& print = table.prints[file];
        if (print.media) {
            const MediaDigest digest{digest_text(print)};
            cache.phash_cache.insert({path, digest});
            cache.dhash_cache.insert({path, digest});
        } else {
            cache.phash_cache.insert({path, PerceptualHash{print.first}});
            cache.dhash_cache.insert({path, PerceptualHash{print.second}});
        }
        cache.stats_cache.insert({path, table.stats[file]});
        cache.valid_files.push_back(path);
    }
    cache.errors = std::move(table.errors);
    return cache;
}

FingerprintCache build_cache(const PathList& files, ScanWorker* worker) {
    const PathTable paths{{files, {}, {}}};
    return cache_of(fingerprint_files(paths, worker, {}), paths);
}

}  // namespace pairwick
