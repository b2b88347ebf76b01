/*
 * Turns one file into its fingerprint: a picture is decoded and hashed in two ways, a video or
 * audio file has the MD5 of its beginning taken. read_fingerprint chooses the course from the path
 * and returns a compact FileReading, which process_single_file_threaded unpacks into a full
 * record. Failures inside the readers travel as exceptions up to read_fingerprint, which makes
 * them error readings. Separately, whole_file_digest and same_bytes read to the end of a file and
 * vouch for the result only if the file's identity held throughout.
 */
#include "fingerprints/fingerprint.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "decoding/image_decode.h"
#include "decoding/media_category.h"
#include "decoding/regular_file.h"
#include "fingerprints/fingerprint_store.h"
#include "fingerprints/perceptual_hash.h"
#include "fingerprints/usable_processors.h"

namespace pairwick {

namespace {

constexpr std::size_t DIGEST_CHUNK_BYTES = 1 << 20;
constexpr std::size_t DIGEST_BYTES = 16;

// Lets a unique_ptr release the GLib checksum on every way out of digest_of.
struct ChecksumFree {
    void operator()(GChecksum* checksum) const { g_checksum_free(checksum); }
};

// The file as it is now, after its fingerprint was taken: its size, then its modification time.
struct stat stat_after_reading(const Path& path) {
    struct stat info {};
    // The throw is caught in read_fingerprint, so a file that vanishes after its decode or digest
    // ends as an error reading.
    if (::stat(path.c_str(), &info) != 0) {
        throw std::runtime_error(std::string("cannot read size and time: ") + std::strerror(errno));
    }
    return info;
}

FileReading record_reading(RecordKind kind, PackedPrint print, std::int64_t pixels, const struct stat& info) {
    FileReading reading;
    reading.kind = kind;
    reading.print = print;
    reading.stats = {pixels, static_cast<std::int64_t>(info.st_size),
                     static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9};
    // The modification time above is a double, which near 1.7 billion seconds moves in steps of
    // about 0.24 microseconds. The identity keeps the nanoseconds, and the fingerprint pass
    // compares it with the one taken before the read to decide whether the record may be stored.
    reading.after = identity_of(info);
    return reading;
}

FileReading error_reading(std::string message) {
    FileReading reading;
    reading.kind = RecordKind::error;
    reading.message = std::move(message);
    return reading;
}

FileReading image_reading(const Path& path) {
    DecodedImage decoded = decode_for_hashing(path);
    // The order matters: whoever unpacks a picture's print takes first as the phash and second as
    // the dhash. The false marks it as not media.
    const PackedPrint print{phash(decoded.gray), dhash(decoded.gray), false};
    FileReading reading = record_reading(RecordKind::image, print, decoded.pixels, stat_after_reading(path));
    reading.stats.format = decoded.format;
    reading.stats.camera = decoded.camera;
    reading.detail = decoded.detail;
    return reading;
}

// MD5 of the first `limit` bytes of the open descriptor, which it closes; nothing when a read fails.
std::optional<std::array<guint8, DIGEST_BYTES>> digest_of(int fd, std::int64_t limit) {
    std::unique_ptr<GChecksum, ChecksumFree> checksum(g_checksum_new(G_CHECKSUM_MD5));
    std::vector<unsigned char> buffer(DIGEST_CHUNK_BYTES);
    std::int64_t remaining = limit;
    bool failed = false;
    while (remaining > 0) {
        // The request is capped by what is left of the limit, so no byte past it enters the
        // digest: with 2.5 MiB to go and full reads, the requests are 1, 1 and 0.5 MiB.
        const std::size_t wanted = std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(remaining));
        const ssize_t got = ::read(fd, buffer.data(), wanted);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failed = true;
            break;
        }
        // Reaching the end before the limit is no failure; a file shorter than the limit is
        // digested whole.
        if (got == 0) {
            break;
        }
        g_checksum_update(checksum.get(), buffer.data(), got);
        remaining -= got;
    }
    if (failed) {
        return std::nullopt;
    }
    std::array<guint8, DIGEST_BYTES> digest{};
    // GLib takes the buffer's size through this variable and writes back the number of bytes it
    // stored.
    gsize length = digest.size();
    g_checksum_get_digest(checksum.get(), digest.data(), &length);
    return digest;
}

// MD5 of the first 10 MiB, as its 16 bytes read as two big-endian numbers.
std::optional<PackedPrint> packed_file_digest(const Path& path) {
    std::string problem;
    const int fd = detail::open_regular_file(path, problem);
    if (fd < 0) {
        return std::nullopt;
    }
    const std::optional<std::array<guint8, DIGEST_BYTES>> digest = digest_of(fd, MEDIA_DIGEST_BYTES);
    ::close(fd);
    if (!digest) {
        return std::nullopt;
    }
    PackedPrint print{0, 0, true};
    // Each round shifts one byte into each half, the earliest ending up highest: if the digest
    // starts with 0x12 and 0x34, first is 0x1234 after two rounds and its top bytes are 0x12 and
    // 0x34 after eight.
    for (std::size_t i = 0; i < DIGEST_BYTES / 2; ++i) {
        print.first = (print.first << 8) | (*digest)[i];
        print.second = (print.second << 8) | (*digest)[i + DIGEST_BYTES / 2];
    }
    return print;
}

// An unreadable video or audio file gives no record; only a failure after the digest is an error.
FileReading media_reading(const Path& path) {
    std::optional<PackedPrint> digest = packed_file_digest(path);
    if (!digest) {
        return {};
    }
    return record_reading(RecordKind::media, *digest, 0, stat_after_reading(path));
}

FingerprintRecord error_record(const Path& path, std::string message) {
    FingerprintRecord record;
    record.res_type = RecordType::error;
    record.path = path;
    record.message = std::move(message);
    return record;
}

}  // namespace

unsigned fingerprint_pool_size() {
    return std::min(8U, usable_processors());
}

std::string digest_text(const PackedPrint& print) {
    std::array<char, 2 * DIGEST_BYTES + 1> text{};
    // Zero padding keeps each half at 16 digits, so a half with leading zeros still yields 32 in
    // all and the text matches the digest byte for byte. The array's extra place is for the
    // terminator, which the returned string leaves out.
    std::snprintf(text.data(), text.size(), "%016llx%016llx", static_cast<unsigned long long>(print.first),
                  static_cast<unsigned long long>(print.second));
    return {text.data(), 2 * DIGEST_BYTES};
}

std::optional<WholeDigest> whole_file_digest(const Path& path) {
    std::string problem;
    const int fd = detail::open_regular_file(path, problem);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat before {};
    struct stat after {};
    const bool opened = ::fstat(fd, &before) == 0;
    // The largest possible limit means reading until the end of the file.
    const std::optional<std::array<guint8, DIGEST_BYTES>> digest =
        opened ? digest_of(fd, std::numeric_limits<std::int64_t>::max()) : std::nullopt;
    // Both looks go through the same descriptor, so they tell of the file that was opened, even if
    // another has since taken its path. The descriptor must therefore stay open until the second
    // look.
    const bool unchanged = digest && ::fstat(fd, &after) == 0 && identity_of(before) == identity_of(after);
    ::close(fd);
    if (!unchanged) {
        return std::nullopt;
    }
    return WholeDigest{*digest, identity_of(after)};
}

namespace {

// Reads exactly `size` bytes; false at an error or an early end.
bool read_fully(int fd, char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

bool same_bytes(const Path& a, const FileIdentity& a_was, const Path& b, const FileIdentity& b_was) {
    // Files of different sizes cannot match, which settles the question without opening either.
    if (a_was.size != b_was.size) {
        return false;
    }
    std::string problem;
    const auto open_as = [&problem](const Path& path, const FileIdentity& was) {
        const int fd = detail::open_regular_file(path, problem);
        struct stat info {};
        // A file that is no longer the one the caller saw is closed at once and reported like one
        // that would not open, so below -1 covers both cases.
        if (fd >= 0 && (::fstat(fd, &info) != 0 || identity_of(info) != was)) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    const int first = open_as(a, a_was);
    const int second = first >= 0 ? open_as(b, b_was) : -1;
    constexpr std::size_t CHUNK = std::size_t{256} * 1024;
    // Kept per thread, the buffers are allocated once instead of at each call, and threads
    // comparing at the same time do not share them.
    thread_local std::vector<char> left(CHUNK);
    thread_local std::vector<char> right(CHUNK);
    bool same = second >= 0;
    std::int64_t compared = 0;
    while (same && compared < a_was.size) {
        // The last piece is whatever remains: 600 KiB is compared as 256, 256 and 88 KiB. Two
        // empty files skip the loop, and only the identity checks decide.
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(CHUNK, a_was.size - compared));
        same = read_fully(first, left.data(), want) && read_fully(second, right.data(), want) &&
               std::memcmp(left.data(), right.data(), want) == 0;
        compared += static_cast<std::int64_t>(want);
    }
    // Unchanged while read, too.
    struct stat info {};
    // When either file failed to open, same is already false and the short circuit keeps fstat
    // away from a descriptor of -1. The one info serves both files because the first identity is
    // judged before the second call overwrites it.
    same = same && ::fstat(first, &info) == 0 && identity_of(info) == a_was && ::fstat(second, &info) == 0 &&
           identity_of(info) == b_was;
    if (first >= 0) {
        ::close(first);
    }
    if (second >= 0) {
        ::close(second);
    }
    return same;
}

std::optional<MediaDigest> get_file_hash(const Path& path) {
    std::optional<PackedPrint> digest = packed_file_digest(path);
    if (!digest) {
        return std::nullopt;
    }
    return MediaDigest{digest_text(*digest)};
}

FileReading read_fingerprint(const Path& path) {
    // The kind comes from the text after the last dot of the whole path, which for every path the
    // inventory supplies is its file name's extension.
    const MediaCategory category = media_category(path);
    if (category == MediaCategory::others) {
        return {};
    }
    // A link fingerprints like its target; keeping the link and moving the target away would leave the
    // kept copy dangling, so links are never candidates of their own.
    struct stat info {};
    // A failed lstat does not end the task here; the reader for that kind is still tried and deals
    // with the file in its own way.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return {};
    }
    try {
        return category == MediaCategory::images ? image_reading(path) : media_reading(path);
    } catch (const std::exception& failure) {
        return error_reading(failure.what());
    } catch (...) {
        return error_reading("unknown failure");
    }
}

std::optional<FingerprintRecord> process_single_file_threaded(const Path& path) {
    FileReading reading = read_fingerprint(path);
    switch (reading.kind) {
        case RecordKind::none:
            return std::nullopt;
        case RecordKind::error:
            return error_record(path, std::move(reading.message));
        case RecordKind::image:
            return FingerprintRecord{
                RecordType::image, path, PerceptualHash{reading.print.first}, PerceptualHash{reading.print.second},
                reading.stats,     {}};
        case RecordKind::media:
            break;
    }
    // Media has a single digest, so it fills both hash fields, as cache_of does with its two
    // caches.
    MediaDigest digest{digest_text(reading.print)};
    return FingerprintRecord{RecordType::media, path, digest, digest, reading.stats, {}};
}

}  // namespace pairwick
