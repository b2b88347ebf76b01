// The fingerprint task for one file: what it reads, and what it gives back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "fingerprints/detail_print.h"
#include "fingerprints/packed_print.h"
#include "photo_tool_v16.h"

namespace pairwick {

enum class RecordKind : std::uint8_t { none, image, media, error };

// What the fingerprint task found for one file.
struct FileReading {
    RecordKind kind = RecordKind::none;
    PackedPrint print;
    FileStats stats;
    std::string message;                // an error's text
    std::optional<FileIdentity> after;  // the file as stat saw it once read, for a record
    std::optional<DetailPrint> detail;  // a picture's, for telling its copies from its look-alikes
};

// The fingerprint task without the store: the kind from the path, symbolic links left alone, then the
// decode or the digest (both refuse anything but a regular file) and the size and time read afterwards.
// Never throws.
FileReading read_fingerprint(const Path& path);

// A media digest as its 32 hexadecimal digits, from its packed form.
std::string digest_text(const PackedPrint& print);

// MD5 of the whole file, with the file as stat saw it once read; nothing when it cannot be read or
// changed while it was.
struct WholeDigest {
    std::array<std::uint8_t, 16> digest{};
    FileIdentity identity;
};
std::optional<WholeDigest> whole_file_digest(const Path& path);

// Whether the files at `a` and `b` hold the same bytes while still being the files `a_was` and `b_was`:
// read side by side, up to the first difference. False when either cannot be read or changed.
bool same_bytes(const Path& a, const FileIdentity& a_was, const Path& b, const FileIdentity& b_was);

// MD5 of the first 10 MiB (or the whole file when shorter); nothing when the file cannot be read.
std::optional<MediaDigest> get_file_hash(const Path& path);

// The fingerprint task for one path. Never throws: failures become an error record, an unreadable
// video or audio file, a symbolic link or a path of another kind gives no record.
std::optional<FingerprintRecord> process_single_file_threaded(const Path& path);

// Number of pool threads: min(8, the processors this process may use: its affinity mask and CPU quota).
unsigned fingerprint_pool_size();

}  // namespace pairwick
