/*
 * Builds the text sections of the action log and does the file work that logs share. The section
 * builders produce strings, so their caller joins the sections and decides when they are written.
 * The file steps report failure as an errno value, while replace_file_atomically, which ties them
 * together, throws. It writes a temporary file beside the target, syncs and closes it, renames it
 * over the target and then syncs the folder.
 */
#include "moves/log_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "moves/sys_calls.h"

namespace pairwick {
namespace detail {

namespace {

// Paths are appended as the file system gave them: bytes, unquoted, not re-encoded.
void append_line(std::string& text, std::string_view line = {}) {
    text.append(line);
    text.push_back('\n');
}

// A null `moved` lists every copy as moved. `stayed` then remains false, so the second loop, which
// dereferences the pointer, is not reached. kept_reasons_log_text counts its groups from 1 in map
// order as well, so the numbers agree only while both walk the same groups and skip none.
void append_duplicate_groups(std::string& text, const OrderedMap<DuplicateGroup>& groups,
                             const std::unordered_set<Path>* moved) {
    append_line(text, "===== DUPLICATE GROUPS =====");
    append_line(text);
    int number = 0;
    for (const auto& [key, group] : groups) {
        append_line(text, "--- GROUP " + std::to_string(++number) + " ---");
        append_line(text, "Kept:");
        append_line(text, group.master);
        append_line(text, "Moved:");
        bool stayed = false;
        // With the copies a and b and only a in `moved`, this loop writes "- a" and sets `stayed`;
        // the loop below then writes "- b" under "Stayed:".
        for (const Path& path : group.moved) {
            if (moved == nullptr || moved->count(path) != 0) {
                append_line(text, "- " + path);
            } else {
                stayed = true;
            }
        }
        if (stayed) {
            append_line(text, "Stayed:");
            for (const Path& path : group.moved) {
                if (moved->count(path) == 0) {
                    append_line(text, "- " + path);
                }
            }
        }
        append_line(text);
    }
}

void append_review_groups(std::string& text, const OrderedMap<ReviewGroup>& groups) {
    append_line(text);
    append_line(text, "===== REVIEW GROUPS =====");
    append_line(text);
    int number = 0;
    for (const auto& [key, group] : groups) {
        append_line(text, "--- GROUP " + std::to_string(++number) + " ---");
        append_line(text, "Reference:");
        append_line(text, group.reference);
        append_line(text, "Candidates:");
        for (const Path& path : group.candidates) {
            append_line(text, "- " + path);
        }
        append_line(text);
    }
}

// The heading is left out when there are no errors, unlike the headings for duplicate and review
// groups, which appear even with nothing under them.
void append_errors(std::string& text, const std::vector<std::string>& errors) {
    if (errors.empty()) {
        return;
    }
    append_line(text);
    append_line(text, "===== ERRORS =====");
    append_line(text);
    for (const std::string& line : errors) {
        append_line(text, line);
    }
}

// A name no other writer picks: our process id and a count, created exclusively all the same.
int create_beside(const Path& file, Path& temp_name) {
    static std::atomic<unsigned> counter{0};
    for (;;) {
        // The temporary name keeps the folder of `file`, because a rename cannot cross file
        // systems. For "log.txt" in process 41 the first name is "log.txt.part-41-0".
        temp_name = file + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // 0666 and the umask, the mode any new text file of the user's gets.
        const int fd = sys::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try, with the next count. Any other failure
        // goes back as a negative descriptor with errno still set for the caller to report.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
}

}  // namespace

std::string action_log_text(const OrderedMap<DuplicateGroup>& dup_groups,
                            const OrderedMap<ReviewGroup>& review_groups, const std::vector<std::string>& errors,
                            const std::unordered_set<Path>* moved) {
    std::string text;
    append_duplicate_groups(text, dup_groups, moved);
    append_review_groups(text, review_groups);
    append_errors(text, errors);
    return text;
}

std::string protected_log_text(const ScanResult& result) {
    std::string text;
    if (result.protected_folders.empty()) {
        return text;
    }
    append_line(text);
    append_line(text, "===== PROTECTED FOLDERS =====");
    append_line(text);
    for (const ProtectedFolder& folder : result.protected_folders) {
        append_line(text, folder.given);
    }
    append_line(text);
    append_line(text, "Files in them, which stay where they are:");
    for (const auto& [path, scanned] : result.scanned) {
        if (scanned.stats.in_protected_folder) {
            append_line(text, "- " + std::string(path));
        }
    }
    return text;
}

std::string kept_reasons_log_text(const ScanResult& result) {
    std::string text;
    if (result.dup_groups.empty()) {
        return text;
    }
    append_line(text);
    append_line(text, "===== WHY THE KEPT FILE IS KEPT =====");
    append_line(text);
    int number = 0;
    for (const auto& [key, group] : result.dup_groups) {
        append_line(text, "--- GROUP " + std::to_string(++number) + " ---");
        for (const Path& path : group.moved) {
            append_line(text, "- " + path + ": " + why_not_kept(result, path, group.master));
        }
        append_line(text);
    }
    return text;
}

// A write may take only part of the text: if 4 of 10 bytes go out, the view shrinks to the other 6
// and the loop goes on. EINTR means that nothing was written, so the same bytes are tried again.
int write_fully(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = sys::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::optional<Path> state_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // An empty value fails this test too, since its first character is the terminating null, and
    // so falls through to HOME.
    if (state != nullptr && state[0] == '/') {
        return join_path(state, "pairwick");
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return join_path(join_path(home, ".local/state"), "pairwick");
    }
    return std::nullopt;
}

bool folder_cannot_take_files(const std::system_error& error) {
    // Only the number is compared, not its category, so the error must carry an errno value, as
    // those thrown by replace_file_atomically do.
    const int code = error.code().value();
    return code == EROFS || code == EACCES || code == ENOSPC || code == EDQUOT;
}

// Trailing slashes are skipped first. For "/a/b//", `end` is 3 and `slash` is 2, so one character
// from position 3 is taken: "b". An empty path has no character to find either and also gives
// "root".
std::string folder_name(const Path& folder) {
    const std::size_t end = folder.find_last_not_of('/');
    if (end == std::string::npos) {
        return "root";
    }
    const std::size_t slash = folder.rfind('/', end);
    return folder.substr(slash == std::string::npos ? 0 : slash + 1,
                         end - (slash == std::string::npos ? 0 : slash + 1) + 1);
}

Path folder_of(const Path& file) {
    return split_path(file).folder;
}

// Syncing a file does not make its directory entry durable, so a created or renamed file needs
// this step as well.
int sync_folder(const Path& folder) {
    const int fd = sys::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // Some file systems cannot sync a folder at all (EINVAL); their names are as safe as they get.
    int error = sys::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    // The result was taken before this call, because a close can overwrite errno.
    sys::close(fd);
    return error;
}

}  // namespace detail

// Until the rename succeeds, `file` keeps its old content, and after it the name holds the whole
// new text. An exception therefore means that the target was not replaced.
void replace_file_atomically(const Path& file, std::string_view text) {
    Path temp_name;
    const int fd = detail::create_beside(file, temp_name);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot write " + file);
    }
    int error = detail::write_fully(fd, text);
    // The data must be on disk before the rename, or a power cut could leave the final name on an
    // empty or partial file. The checks on `error` keep the first failure and let the rename run
    // only when each step before it succeeded.
    if (error == 0 && sys::fsync(fd) != 0) {
        error = errno;
    }
    // Don't retry close in case of EINTR: the descriptor is gone either way on Linux.
    if (sys::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && sys::rename(temp_name.c_str(), file.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        sys::unlink(temp_name.c_str());
        throw std::system_error(error, std::generic_category(), "Cannot write " + file);
    }
    // The content is safe; a folder that cannot be synced costs at most the new name after a power cut.
    detail::sync_folder(detail::folder_of(file));
}

}  // namespace pairwick
