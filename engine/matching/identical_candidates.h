// Copies among the review candidates of one reference: without this, two copies of a picture that
// both resemble a third would both be candidates, and an action on the candidates would take every
// copy of that picture out of the tree.
#pragma once

#include <span>

#include "matching/match_pass.h"

namespace pairwick {

// Within each review group of `outcome`, a candidate that is a copy (by `look`, with the same
// fingerprints and pixel count) of an earlier candidate becomes that candidate's duplicate: it leaves the
// review lists and joins the duplicates, in a group kept by the earlier candidate.
void group_identical_candidates(IdOutcome& outcome, std::span<const PackedPrint> prints,
                                std::span<const FileStats> stats, const LookAtPair& look);

}  // namespace pairwick
