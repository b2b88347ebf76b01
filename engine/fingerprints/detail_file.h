// The detail prints of one scan's pictures, kept on disk beside the scan rather than in memory: each is
// over a kilobyte, a scan of a million pictures holds each path and fingerprint in a few hundred bytes,
// and only the few pairs whose fingerprints match are ever looked at again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "fingerprints/detail_print.h"
#include "fingerprints/packed_print.h"

namespace pairwick {

class DetailFile {
public:
    // Room for `count` prints, in an unnamed file in `folder` (or the temporary folder when that cannot
    // take one), gone when the scan ends, even by a crash. A print the disk cannot take (no folder for
    // the file, a full disk) is kept in memory instead.
    DetailFile(std::size_t count, const std::string& folder);
    ~DetailFile();
    DetailFile(const DetailFile&) = delete;
    DetailFile& operator=(const DetailFile&) = delete;

    // From any thread, each file's print once.
    void put(FileId file, const DetailPrint& print);
    // The print put for `file`, or nothing when none was (or it cannot be read back).
    std::optional<DetailPrint> get(FileId file) const;

    // What is known of a print without reading it back, kept in memory as it is put: the sum of its
    // cells and whether it is flat. Two prints whose means lie further apart than any two similar
    // prints' cells can are told apart without a read, however many pairs meet (a folder of thousands
    // of plain fills, all of one fingerprint, meets each with every other).
    struct Summary {
        std::uint32_t luma_sum = 0;
        bool flat = false;
    };
    std::optional<Summary> summary(FileId file) const;

private:
    bool write(FileId file, const DetailPrint& print) const;

    std::size_t count_;
    int fd_ = -1;
    std::unique_ptr<std::atomic<bool>[]> present_;
    std::unique_ptr<Summary[]> summaries_;  // by file: written once by put, before present_ says so
    mutable std::mutex in_memory_mutex_;
    std::unordered_map<FileId, DetailPrint> in_memory_;
};

}  // namespace pairwick
