// How the fingerprint pass hands the matcher its files: by number, each with both fingerprints packed.
#pragma once

#include <cstdint>

namespace pairwick {

using FileId = std::uint32_t;

// Both fingerprints of one file in 17 bytes. An image keeps its pHash in `first` and its dHash in
// `second`. A video or audio file keeps its digest in the two together (any numbering will do that
// gives equal digests, and only those, equal pairs), and has no secondary fingerprint of its own.
struct PackedPrint {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool media = false;
};

// Equality of primary fingerprints: a pHash against a pHash, a digest against a digest.
inline bool same_primary(const PackedPrint& a, const PackedPrint& b) {
    return a.media == b.media && a.first == b.first && (!a.media || a.second == b.second);
}

}  // namespace pairwick
