/*
 * Keeps one fixed-size print per file number in a single nameless file, with a map in memory for
 * prints the disk would not take. put stores the print, then its summary, and raises the file's
 * flag last; get and summary look at that flag first, so another thread finds either nothing or a
 * finished entry. pread and pwrite carry their own offsets, so threads share the descriptor
 * without a lock.
 */
#include "fingerprints/detail_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace pairwick {

namespace {

// An unnamed file (O_TMPFILE) needs no name at all, so nothing is left behind; where the file system
// cannot make one, a named file unlinked at once.
int unnamed_file(const std::string& folder) {
    // With an empty folder the template below would name a file in the root directory.
    if (folder.empty()) {
        return -1;
    }
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    std::string name = folder + "/pairwick-details-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::unlink(name.c_str());
    }
    return fd;
}

std::string temporary_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

// Both factors are widened before multiplying: were a print 1,500 bytes, file 3,000,000 would
// start at byte 4,500,000,000, past 32 bits.
off_t offset_of(FileId file) {
    return static_cast<off_t>(file) * static_cast<off_t>(DETAIL_PRINT_BYTES);
}

}  // namespace

DetailFile::DetailFile(std::size_t count, const std::string& folder)
    : count_(count),
      present_(std::make_unique<std::atomic<bool>[]>(count)),
      summaries_(std::make_unique<Summary[]>(count)) {
    fd_ = unnamed_file(folder);
    // If the second attempt fails too, fd_ stays -1 and every print goes to the map.
    if (fd_ < 0) {
        fd_ = unnamed_file(temporary_folder());
    }
}

DetailFile::~DetailFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool DetailFile::write(FileId file, const DetailPrint& print) const {
    if (fd_ < 0) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const char*>(&print);
    std::size_t written = 0;
    while (written < DETAIL_PRINT_BYTES) {
        const ssize_t n = ::pwrite(fd_, bytes + written, DETAIL_PRINT_BYTES - written,
                                   offset_of(file) + static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes written counts as failure, since retrying could loop forever.
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void DetailFile::put(FileId file, const DetailPrint& print) {
    if (file >= count_) {
        return;
    }
    // A failed write may leave part of a print on disk; get looks in the map first and so never
    // reads it.
    if (!write(file, print)) {
        const std::lock_guard lock(in_memory_mutex_);
        in_memory_.insert_or_assign(file, print);
    }
    std::uint32_t sum = 0;
    for (const std::uint8_t cell : print.luma) {
        sum += cell;
    }
    summaries_[file] = {sum, is_flat(print)};
    // The release pairs with the acquire in get and summary, making the summary and the print
    // visible before the flag.
    present_[file].store(true, std::memory_order_release);
}

std::optional<DetailFile::Summary> DetailFile::summary(FileId file) const {
    if (file >= count_ || !present_[file].load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    return summaries_[file];
}

std::optional<DetailPrint> DetailFile::get(FileId file) const {
    if (file >= count_ || !present_[file].load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    {
        const std::lock_guard lock(in_memory_mutex_);
        if (auto kept = in_memory_.find(file); kept != in_memory_.end()) {
            return kept->second;
        }
    }
    DetailPrint print;
    auto* bytes = reinterpret_cast<char*>(&print);
    std::size_t got = 0;
    while (got < DETAIL_PRINT_BYTES) {
        const ssize_t n =
            ::pread(fd_, bytes + got, DETAIL_PRINT_BYTES - got, offset_of(file) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    return print;
}

}  // namespace pairwick
