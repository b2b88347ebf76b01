// The fingerprint task for one file: what it reads, and what it gives back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "match_pass.h"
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
};

// The fingerprint task without the store: the kind from the path, symbolic links left alone, then the
// decode or the digest (both refuse anything but a regular file) and the size and time read afterwards.
// Never throws.
FileReading read_fingerprint(const Path& path);

// A media digest as its 32 hexadecimal digits, from its packed form.
std::string digest_text(const PackedPrint& print);

}  // namespace pairwick
