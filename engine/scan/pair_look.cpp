#include "scan/pair_look.h"

#include "fingerprints/fingerprint.h"

namespace pairwick {

namespace {

// The whole file's digest: from the store, or read now and kept there, when the file is still the one
// the scan read.
std::optional<FullDigest> full_digest_of(const PairLookSources& sources, FileId file) {
    if (auto known = sources.table.full_digests.find(file); known != sources.table.full_digests.end()) {
        return known->second;
    }
    const std::optional<WholeDigest> read = whole_file_digest(sources.media[file]);
    if (!read || read->identity != sources.table.identities[file]) {
        return std::nullopt;
    }
    sources.table.full_digests.emplace(file, read->digest);
    if (sources.store != nullptr) {
        store_save_full_digest(*sources.store, StoreKeys::here().key_of(sources.media[file]), read->identity,
                               read->digest);
    }
    return read->digest;
}

PairLook look_at_media(const PairLookSources& sources, FileId kept, FileId file) {
    const FingerprintTable& table = sources.table;
    if (table.stats[kept].size != table.stats[file].size) {
        return {CopyVerdict::look_alike, false};
    }
    // Files of up to 10 MiB were digested whole already.
    if (table.stats[file].size <= MEDIA_DIGEST_BYTES) {
        return {CopyVerdict::copy, false};
    }
    const std::optional<FullDigest> a = full_digest_of(sources, kept);
    const std::optional<FullDigest> b = a ? full_digest_of(sources, file) : std::nullopt;
    return {a && b && *a == *b ? CopyVerdict::copy : CopyVerdict::look_alike, false};
}

PairLook look_at_pictures(const PairLookSources& sources, FileId kept, FileId file) {
    const std::optional<DetailPrint> a = sources.details.get(kept);
    const std::optional<DetailPrint> b = a ? sources.details.get(file) : std::nullopt;
    if (!a || !b) {
        return {CopyVerdict::look_alike, false};  // not looked at: never taken for a copy
    }
    const DetailKinship kinship = kinship_of(sources.table.stats[kept], sources.table.stats[file]);
    return {compare_details(*a, *b, kinship), is_flat(*a) || is_flat(*b)};
}

}  // namespace

LookAtPair make_pair_look(PairLookSources sources) {
    return [sources](FileId kept, FileId file) {
        return sources.table.prints[file].media ? look_at_media(sources, kept, file)
                                                : look_at_pictures(sources, kept, file);
    };
}

}  // namespace pairwick
