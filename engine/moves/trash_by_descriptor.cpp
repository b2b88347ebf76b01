// Sending a checked file to the home trash from its folder's descriptor: the file trashed is the file
// checked, whatever happens to the path meanwhile, and the entry it becomes is known, not looked for.
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "moves/sys_calls.h"
#include "moves/trash_entry.h"
#include "paths/path_text.h"

namespace pairwick::detail {

namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The trash keeps the original path percent-encoded: every byte but the unreserved ones and "/".
std::string uri_escaped(const std::string& path) {
    const std::unique_ptr<char, decltype(&g_free)> escaped(g_uri_escape_string(path.c_str(), "/", FALSE), g_free);
    return escaped.get();
}

std::string deletion_date() {
    return local_time_text(std::time(nullptr), "%Y-%m-%dT%H:%M:%S");
}

// The home trash's files/ and info/ folders, opened without following a link, when the trash is on
// `device`: a rename cannot leave its disk.
struct HomeTrash {
    Path files;
    int files_fd = -1;
    int info_fd = -1;
    ~HomeTrash() {
        if (files_fd >= 0) {
            sys::close(files_fd);
        }
        if (info_fd >= 0) {
            sys::close(info_fd);
        }
    }
};

bool open_home_trash(HomeTrash& trash, std::uint64_t device) {
    const Path home = home_trash_folder();
    trash.files = home + "/files";
    const Path info = home + "/info";
    if (g_mkdir_with_parents(trash.files.c_str(), 0700) != 0 || g_mkdir_with_parents(info.c_str(), 0700) != 0) {
        return false;
    }
    trash.files_fd = sys::open(trash.files.c_str(), FOLDER_FLAGS);
    trash.info_fd = sys::open(info.c_str(), FOLDER_FLAGS);
    struct stat files {};
    struct stat infos {};
    return trash.files_fd >= 0 && trash.info_fd >= 0 && sys::fstat(trash.files_fd, &files) == 0 &&
           sys::fstat(trash.info_fd, &infos) == 0 && static_cast<std::uint64_t>(files.st_dev) == device &&
           infos.st_dev == files.st_dev;
}

bool write_whole(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = sys::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

TrashOutcome trash_checked_file(int dir, const std::string& name, const Path& path, const FileIdentity& identity) {
    HomeTrash trash;
    if (!open_home_trash(trash, identity.device)) {
        // Another disk: GIO knows which mounts take a trash of their own and which must not.
        if (std::optional<std::string> failure = trash_file(path)) {
            return {failure, std::nullopt};
        }
        return {std::nullopt, find_trash_entry(path, identity)};
    }
    const std::string info_text =
        "[Trash Info]\nPath=" + uri_escaped(std::filesystem::absolute(path).lexically_normal().string()) +
        "\nDeletionDate=" + deletion_date() + "\n";
    for (int n = 1;; ++n) {
        // The .trashinfo comes first and claims the entry's name, as the trash's layout asks, so that a
        // trashed file never lies in the trash without it.
        const std::string entry = trash_entry_name(name, n);
        const std::string info_name = entry + ".trashinfo";
        const Path info_path = trash_info_of(trash.files + "/" + entry);
        const int info = sys::openat(trash.info_fd, info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                     0600, info_path.c_str());
        if (info < 0 && errno == EEXIST) {
            continue;
        }
        if (info < 0) {
            return {std::string("cannot write ") + info_path + ": " + std::strerror(errno), std::nullopt};
        }
        const bool written = write_whole(info, info_text) && sys::fsync(info) == 0;
        const int write_error = errno;
        sys::close(info);
        if (!written) {
            sys::unlinkat(trash.info_fd, info_name.c_str(), info_path.c_str());
            return {std::string("cannot write ") + info_path + ": " + std::strerror(write_error), std::nullopt};
        }
        const Path shown = trash.files + "/" + entry;
        if (sys::renameat_noreplace(dir, name.c_str(), trash.files_fd, entry.c_str(), shown.c_str()) == 0) {
            return {std::nullopt, shown};
        }
        const int error = errno;
        sys::unlinkat(trash.info_fd, info_name.c_str(), info_path.c_str());
        if (error != EEXIST) {
            return {std::string("cannot move it into the trash: ") + std::strerror(error), std::nullopt};
        }
    }
}

}  // namespace pairwick::detail
