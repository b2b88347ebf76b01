// The scan's finer look at a pair whose fingerprints match: pictures by their detail prints and, when
// those agree, by both pictures decoded again larger and in colour (unless the two files are the same
// bytes); video and audio by their sizes and whole-file digests, read only for such pairs and kept in
// the store.
#pragma once

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "fingerprints/detail_file.h"
#include "fingerprints/fingerprint_pass.h"
#include "fingerprints/fingerprint_store.h"
#include "matching/match_pass.h"

namespace pairwick {

struct PairLookSources {
    FingerprintTable& table;  // whole-file digests made are added to its `full_digests`
    const PathTable& media;   // where the close look reads the pictures again
    const DetailFile& details;
    FingerprintStore* store = nullptr;  // keeps the whole-file digests and close looks made, when given
};

using FilePair = std::pair<FileId, FileId>;

// Holds references to `sources`, which must outlive it. Used from one thread, apart from the threads
// look_closely starts itself.
class PairLooker {
public:
    explicit PairLooker(PairLookSources sources);
    ~PairLooker();
    PairLooker(const PairLooker&) = delete;
    PairLooker& operator=(const PairLooker&) = delete;

    // The whole look, the close look included: decoded now for a pair look_closely did not take.
    const LookAtPair& look() const { return look_; }

    // A look that decides as `look` would without looking closely: each pair it would look at closely
    // is added to `wanted` and taken for copies.
    LookAtPair recording(std::vector<FilePair>& wanted);

    // Looks closely at `pairs`, on up to `threads` threads, for `look` to find later. Gives up early,
    // leaving the rest to `look`, once `worker` is asked to stop.
    void look_closely(std::span<const FilePair> pairs, unsigned threads, const ScanWorker* worker);

private:
    struct State;
    std::unique_ptr<State> state_;
    LookAtPair look_;
};

}  // namespace pairwick
