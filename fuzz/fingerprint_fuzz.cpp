// Arbitrary bytes through the fingerprint task, named with each image extension and a video extension:
// whatever the bytes, the task must return (a record, an error line or nothing) without a crash, a leak,
// a sanitizer report, a hang or an outsized allocation.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fingerprints/fingerprint.h"
#include "fingerprints/video_print.h"
#include "fuzz_input.h"
#include "photo_tool_v16.h"

namespace {

std::string input_folder;

void write_input(const std::string& file, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror("cannot write the fuzz input");
        std::abort();
    }
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            std::perror("cannot write the fuzz input");
            std::abort();
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    ::close(fd);
}

// The input's folder is named the same in every run that has the machine to itself: the fuzzer learns
// from the values our code compares, paths included, so a name holding the process id would steer two
// runs with one seed apart. The first folder whose lock is free is ours; a folder left by a crashed run
// is taken over, and runs side by side each get their own.
std::string claim_input_folder() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    for (int n = 0;; ++n) {
        const std::string folder = std::string(base) + "/pairwick-fuzz-" + std::to_string(n);
        ::mkdir(folder.c_str(), 0700);
        const int lock = ::open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            return folder;  // the lock is held until the process ends
        }
        if (lock >= 0) {
            ::close(lock);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
    pairwick::init_image_decoding((*argv)[0]);
    // A memory file system when there is one: the input is rewritten for every run.
    input_folder = claim_input_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string file = input_folder + "/input." + std::string(pairwick::fuzz::extension_for(data[0]));
    write_input(file, data + 1, size - 1);
    const std::optional<pairwick::FingerprintRecord> record = pairwick::process_single_file_threaded(file);
    if (file.ends_with(".mp4")) {
        // The re-encoded-video search reads the same file through FFmpeg: whatever it holds, a print
        // or an error, within its bounds.
        std::string error;
        const std::optional<pairwick::VideoPrint> print = pairwick::video_print(file, error);
        if (print &&
            (!(print->duration > 0.0) || print->pixels <= 0 || print->pixels > pairwick::MAX_VIDEO_PIXELS)) {
            std::abort();
        }
        if (!print && error.empty()) {
            std::abort();
        }
    }
    ::unlink(file.c_str());
    if (record && record->res_type == pairwick::RecordType::image) {
        // What the matcher and the buckets rely on, whatever the file held.
        const pairwick::FileStats& stats = *record->stats;
        if (stats.pixels <= 0 || stats.pixels > pairwick::MAX_IMAGE_PIXELS ||
            stats.size != static_cast<std::int64_t>(size - 1)) {
            std::abort();
        }
    }
    return 0;
}
