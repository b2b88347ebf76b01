// A digest of a whole file's bytes, made at memory speed: kept with each picture's and media file's
// fingerprints, so that a file whose status alone changed (a hard-link copy, chmod -R, chown -R) is
// known to hold the bytes it held and is not decoded again. Internal to the fingerprint pass.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "photo_tool_v16.h"

namespace pairwick {

// XXH3's 128 bits: no attacker can choose a file that collides with another at this length by chance,
// and a file that lies about its own bytes is not what this guards against.
using ContentDigest = std::array<std::uint8_t, 16>;

// The digest of the regular file at `path`, read without following a link; nothing when it cannot be
// read whole or is not the file `expected` names (device, inode, size and modification time), before or
// after the read.
std::optional<ContentDigest> content_digest_of(const Path& path, const FileIdentity& expected);

}  // namespace pairwick
