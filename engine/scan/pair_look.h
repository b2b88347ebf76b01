// The scan's finer look at a pair whose fingerprints match: pictures by their detail prints and, when
// those agree, by both pictures decoded again larger and in colour; video and audio by their sizes and
// whole-file digests, read only for such pairs and kept in the store.
#pragma once

#include "fingerprints/detail_file.h"
#include "fingerprints/fingerprint_pass.h"
#include "fingerprints/fingerprint_store.h"
#include "matching/match_pass.h"

namespace pairwick {

struct PairLookSources {
    FingerprintTable& table;  // whole-file digests made are added to its `full_digests`
    const PathTable& media;   // where the close look reads the pictures again
    const DetailFile& details;
    FingerprintStore* store = nullptr;  // keeps the whole-file digests made, when given
};

// A look that holds references to `sources`, which must outlive it. Used from one thread.
LookAtPair make_pair_look(PairLookSources sources);

}  // namespace pairwick
