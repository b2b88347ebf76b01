#include "action_checks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "regular_file.h"
#include "sys_calls.h"

namespace pairwick::detail {

namespace {

LeftFile changed(const ActionItem& item, const std::string& detail) {
    return {item.path, LeftReason::changed, detail};
}

}  // namespace

std::optional<FileIdentity> identity_at(int dir, const std::string& name, const Path& shown, bool& regular) {
    struct stat info {};
    if (sys::fstatat(dir, name.c_str(), &info, shown.c_str()) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw ActionFailure("Cannot check " + shown + ": " + std::strerror(errno));
    }
    regular = S_ISREG(info.st_mode);
    return identity_of(info);
}

std::optional<CheckedFile> check_scanned_file(TreeWalker& walker, const ScanResult& result, const ActionItem& item,
                                              std::optional<LeftFile>& left) {
    const auto scanned = result.scanned.find(item.path);
    if (scanned == result.scanned.end()) {
        left = changed(item, "not a file the scan read");
        return std::nullopt;
    }
    const FileIdentity& recorded = scanned->second.identity;
    if (const auto kept = result.scanned.find(item.kept); kept != result.scanned.end() &&
                                                          kept->second.identity.device == recorded.device &&
                                                          kept->second.identity.inode == recorded.inode) {
        left = LeftFile{item.path, LeftReason::kept_file, "the same file as " + item.kept};
        return std::nullopt;
    }
    CheckedFile file;
    try {
        file.parent = walker.parent_of(item.path, file.name);
    } catch (const WalkError& error) {
        if (error.error == ENOENT || error.error == ELOOP || error.error == ENOTDIR || error.error == EXDEV) {
            left = changed(item, error.what());
            return std::nullopt;
        }
        throw ActionFailure(error.what());
    }
    struct stat info {};
    if (sys::fstatat(file.parent.fd, file.name.c_str(), &info, item.path.c_str()) != 0) {
        if (errno == ENOENT) {
            left = changed(item, "no longer there");
            return std::nullopt;
        }
        throw ActionFailure("Cannot check " + item.path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        left = changed(item, std::string("now ") + file_kind_name(info.st_mode));
        return std::nullopt;
    }
    if (!identity_of(info).same_file_as(recorded)) {
        left = changed(item, "changed since the scan");
        return std::nullopt;
    }
    file.identity = recorded;
    return file;
}

}  // namespace pairwick::detail
