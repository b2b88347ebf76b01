/*
 * Hashes a file's bytes from one open descriptor with XXH3, a mebibyte at a time, and gives the
 * digest only when the descriptor matches the expected identity both before the first read and
 * after the last.
 */
#include "fingerprints/content_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "fingerprints/fingerprint_store.h"

namespace pairwick {

namespace {

constexpr std::size_t READ_BYTES = std::size_t{1} << 20;

struct StateFree {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

bool still(int fd, const FileIdentity& expected) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const FileIdentity now = identity_of(info);
    return now.same_file_as(expected);
}

}  // namespace

std::optional<ContentDigest> content_digest_of(const Path& path, const FileIdentity& expected) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; still()
    // then turns away whatever is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<ContentDigest> digest;
    const std::unique_ptr<XXH3_state_t, StateFree> state(XXH3_createState());
    if (state != nullptr && still(fd, expected) && XXH3_128bits_reset(state.get()) == XXH_OK) {
        std::vector<char> buffer(READ_BYTES);
        std::int64_t total = 0;
        bool whole = false;
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                whole = got == 0;
                break;
            }
            total += got;
            XXH3_128bits_update(state.get(), buffer.data(), static_cast<std::size_t>(got));
        }
        // An end of file short of the expected size, a read error or a change meanwhile leaves the
        // digest empty.
        if (whole && total == expected.size && still(fd, expected)) {
            // The canonical form is big-endian, so the bytes handed out do not depend on the
            // machine.
            XXH128_canonical_t canonical{};
            XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state.get()));
            digest.emplace();
            std::copy(std::begin(canonical.digest), std::end(canonical.digest), digest->begin());
        }
    }
    ::close(fd);
    return digest;
}

}  // namespace pairwick
