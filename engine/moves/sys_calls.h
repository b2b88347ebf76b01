// The system calls of the file actions and the logs, behind one thin layer so that a test can make any
// of them fail the way a full disk, a dying USB stick or a program racing us for a name would. Each
// function behaves exactly like the call it names (return value and errno) unless a fault hook is set.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace pairwick::sys {

enum class Call {
    open,
    read,
    write,
    copy_range,
    fsync,
    close,
    stat,
    mkdir,
    rename,
    link,
    unlink,
    set_attributes,  // fchmod and futimens
    allocate,
};

// What a fault hook is told of one call.
struct CallInfo {
    Call call;
    const char* path;  // the path the call names (the new name for rename and link), or null
    std::size_t size;  // bytes asked for by read, write and copy_range; a hook may lower it
};

// Asked before each call: 0 lets the call run, any other value fails it with that errno. A hook may also
// act (create the name a rename is about to take, request a stop) before letting the call run.
using FaultHook = std::function<int(CallInfo&)>;

// Installs `hook` for every thread while alive. For tests; one at a time.
class ScopedFaultHook {
public:
    explicit ScopedFaultHook(FaultHook hook);
    ~ScopedFaultHook();
    ScopedFaultHook(const ScopedFaultHook&) = delete;
    ScopedFaultHook& operator=(const ScopedFaultHook&) = delete;

private:
    FaultHook hook_;
};

int open(const char* path, int flags, mode_t mode = 0);
ssize_t read(int fd, void* buffer, std::size_t size);
ssize_t write(int fd, const void* buffer, std::size_t size);
ssize_t copy_file_range(int in, int out, std::size_t size);
int fsync(int fd);
int fdatasync(int fd);
int close(int fd);
int fstat(int fd, struct stat* info);
int lstat(const char* path, struct stat* info);
int stat(const char* path, struct stat* info);
int mkdir(const char* path, mode_t mode);
int rename_noreplace(const char* from, const char* to);
int rename(const char* from, const char* to);
int link(const char* from, const char* to);
// Gives the unnamed file `fd` (opened with O_TMPFILE) the name `to`; fails with EEXIST when it is taken.
int link_open_file(int fd, const char* to);
int unlink(const char* path);
int fchmod(int fd, mode_t mode);
int futimens(int fd, const struct timespec times[2]);
// Reserves `size` bytes of disk for `fd` without changing its length (FALLOC_FL_KEEP_SIZE).
int reserve_space(int fd, off_t size);

// The same calls relative to an open folder. `shown` is the whole path the call acts on (the new name
// for renames and links): it is what a fault hook is told, so a test can aim at a path whichever way
// the call reaches it.
int openat(int dir, const char* name, int flags, mode_t mode, const char* shown);
int fstatat(int dir, const char* name, struct stat* info, const char* shown);  // never follows a link
int mkdirat(int dir, const char* name, mode_t mode, const char* shown);
int renameat_noreplace(int from_dir, const char* from, int to_dir, const char* to, const char* shown);
int linkat(int from_dir, const char* from, int to_dir, const char* to, const char* shown);
// Gives the unnamed file `fd` (opened with O_TMPFILE) the name `to` in `dir`; EEXIST when it is taken.
int link_open_file_at(int fd, int dir, const char* to, const char* shown);
int unlinkat(int dir, const char* name, const char* shown);

}  // namespace pairwick::sys
