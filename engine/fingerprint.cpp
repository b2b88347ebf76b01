/*
 * Fingerprints a list of files on a pool of threads and gathers the results into maps by path.
 * Each task classifies its path, passes over links and other kinds, then builds an image record
 * from two perceptual hashes or a media record from an MD5 of the file's leading bytes. A failure
 * that throws comes back as an error record. The tasks only return records; the thread that called
 * build_cache puts them into the cache, so the maps need no lock.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips8>

#include <cerrno>
#include <cstring>
#include <thread>

#include "image_decode.h"
#include "photo_tool_v16.h"
#include "regular_file.h"
#include "task_pool.h"

namespace pairwick {

namespace {

// 1 << 20 is 1,048,576 bytes, the most one read asks for, so a digest holds no more than this much
// of its file in memory.
constexpr std::size_t DIGEST_CHUNK_BYTES = 1 << 20;

struct ChecksumFree {
    void operator()(GChecksum* checksum) const { g_checksum_free(checksum); }
};

// Size, then modification time, of the file as it is now (after its fingerprint was taken).
FileStats read_stats(const Path& path, std::int64_t pixels) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw std::runtime_error(std::string("cannot read size and time: ") + std::strerror(errno));
    }
    // The two parts of the time are joined in one double: 12 s and 500,000,000 ns give 12.5. Near
    // present-day times a double steps by about 0.2 microseconds, so the last digits of the
    // nanoseconds are rounded away.
    return {pixels, static_cast<std::int64_t>(info.st_size),
            static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9};
}

bool is_symbolic_link(const Path& path) {
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it. A failing lstat counts as "not a
    // link", so a missing path goes on to the decode or the digest.
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

FingerprintRecord image_record(const Path& path) {
    DecodedImage decoded = decode_for_hashing(path);
    const PerceptualHash p{phash(decoded.gray)};
    const PerceptualHash d{dhash(decoded.gray)};
    // The stat comes after the hashing; if it throws, the hashes are dropped and
    // process_single_file_threaded returns an error record instead.
    return {RecordType::image, path, p, d, read_stats(path, decoded.pixels), {}};
}

std::optional<FingerprintRecord> media_record(const Path& path) {
    std::optional<MediaDigest> digest = get_file_hash(path);
    if (!digest) {
        return std::nullopt;
    }
    // The one digest fills both hash places, so media files get an entry in both hash maps just as
    // images do. They have no pixel count, hence 0.
    return FingerprintRecord{RecordType::media, path, *digest, *digest, read_stats(path, 0), {}};
}

FingerprintRecord error_record(const Path& path, std::string message) {
    FingerprintRecord record;
    record.res_type = RecordType::error;
    record.path = path;
    record.message = std::move(message);
    return record;
}

void take_record(FingerprintCache& cache, FingerprintRecord& record) {
    if (record.res_type == RecordType::error) {
        cache.errors.push_back("[ERROR] " + record.path + ": " + record.message);
        // A failed file is entered in stats_cache without a value and stays out of the hash maps,
        // which keeps it out of valid_files too.
        cache.stats_cache.insert({record.path, std::nullopt});
        return;
    }
    cache.phash_cache.insert({record.path, std::move(record.h1)});
    cache.dhash_cache.insert({record.path, std::move(record.h2)});
    cache.stats_cache.insert({record.path, record.stats});
}

}  // namespace

unsigned fingerprint_pool_size() {
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when the count is unknown, which becomes 4 here; 2 processors
    // give 2 threads and 16 give 8.
    return std::min(8U, processors == 0 ? 4U : processors);
}

std::optional<MediaDigest> get_file_hash(const Path& path) {
    std::string problem;
    const int fd = detail::open_regular_file(path, problem);
    if (fd < 0) {
        return std::nullopt;
    }
    std::unique_ptr<GChecksum, ChecksumFree> checksum(g_checksum_new(G_CHECKSUM_MD5));
    std::vector<unsigned char> buffer(DIGEST_CHUNK_BYTES);
    std::int64_t remaining = MEDIA_DIGEST_BYTES;
    bool failed = false;
    while (remaining > 0) {
        // Capping the read at what remains means that no byte past MEDIA_DIGEST_BYTES is hashed,
        // even when the limit is not a multiple of the buffer.
        const std::size_t wanted = std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(remaining));
        const ssize_t got = ::read(fd, buffer.data(), wanted);
        // A signal interrupted the read before it moved any data, so trying again neither skips
        // nor repeats bytes.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failed = true;
            break;
        }
        // End of file before the limit: a shorter file is hashed whole, and an empty one gives the
        // digest of no bytes.
        if (got == 0) {
            break;
        }
        g_checksum_update(checksum.get(), buffer.data(), got);
        remaining -= got;
    }
    ::close(fd);
    // A digest cut short by a read error would stand for fewer bytes than the rule says, so it is
    // dropped.
    if (failed) {
        return std::nullopt;
    }
    // Asking for the string closes the checksum to further updates, so this must follow the loop.
    return MediaDigest{g_checksum_get_string(checksum.get())};
}

std::optional<FingerprintRecord> process_single_file_threaded(const Path& path) {
    // The kind comes from the text after the last dot of the whole path, which for every path the
    // inventory supplies is its file name's extension.
    const MediaCategory category = media_category(path);
    if (category == MediaCategory::others) {
        return std::nullopt;
    }
    // A link fingerprints like its target; keeping the link and moving the target away would leave the
    // kept copy dangling, so links are never candidates of their own.
    if (is_symbolic_link(path)) {
        return std::nullopt;
    }
    // Everything thrown by the decode, the digest or the stat is caught here, so one bad file
    // becomes one error line and does not end the pass.
    try {
        if (category == MediaCategory::images) {
            return image_record(path);
        }
        return media_record(path);
    } catch (const std::exception& failure) {
        return error_record(path, failure.what());
    } catch (...) {
        return error_record(path, "unknown failure");
    }
}

FingerprintCache build_cache(const PathList& files, ScanWorker* worker) {
    FingerprintCache cache;
    write_diagnostic(worker, "");
    write_diagnostic(worker, "Building cache (threaded)...");

    using Result = std::optional<FingerprintRecord>;
    std::vector<TaskPool<Result>::Task> tasks;
    tasks.reserve(files.size());
    for (const Path& path : files) {
        // The task keeps a reference into `files`, not a copy. That holds because the pool is gone
        // before this function returns.
        tasks.emplace_back([&path] { return process_single_file_threaded(path); });
    }
    {
        // libvips keeps per-thread buffers that are released only when the thread says it is done.
        TaskPool<Result> pool(fingerprint_pool_size(), std::move(tasks), [] { vips_thread_shutdown(); });
        std::int64_t completed = 0;
        const auto total = static_cast<std::int64_t>(files.size());
        // Two optionals are nested: the outer one is empty when the pool has no more results, the
        // inner one when a file gave no record.
        while (std::optional<Result> finished = pool.next_finished()) {
            // The flag is tested before the result is taken, so the result in hand when the scan
            // is stopped is dropped with the queued ones.
            if (worker != nullptr && !worker->_is_running.load()) {
                pool.cancel_queued();
                break;
            }
            // Files without a record count too, so progress can reach the total.
            ++completed;
            if (finished->has_value()) {
                take_record(cache, **finished);
            }
            if (worker != nullptr) {
                worker->progress_update(completed, total, -1, -1);
            }
        }
    }  // leaving the pool waits for the running tasks

    write_diagnostic(worker, "");
    write_diagnostic(worker, "Cache complete.");
    cache.valid_files.reserve(cache.phash_cache.size());
    // phash_cache holds just the files with a fingerprint, so its keys are the valid files.
    for (const auto& entry : cache.phash_cache) {
        cache.valid_files.push_back(entry.first);
    }
    return cache;
}

}  // namespace pairwick
