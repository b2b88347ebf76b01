#include "moves/action_checks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "decoding/regular_file.h"
#include "fingerprints/fingerprint_store.h"
#include "moves/sys_calls.h"

namespace pairwick {

LeftWords left_because(LeftReason reason) {
    switch (reason) {
        case LeftReason::changed:
            return {"file was left because it changed since the scan",
                    "files were left because they changed since the scan"};
        case LeftReason::kept_file:
            return {"file was left because it is the kept file itself",
                    "files were left because they are the kept file itself"};
        case LeftReason::kept_changed:
            return {"file was left because the file kept in its place changed since the scan",
                    "files were left because the file kept in their place changed since the scan"};
        case LeftReason::protected_folder:
            return {"file was left because it is in a protected folder",
                    "files were left because they are in a protected folder"};
    }
    return {"file was left", "files were left"};
}

}  // namespace pairwick

namespace pairwick::detail {

namespace {

LeftFile changed(const ActionItem& item, const std::string& detail) {
    return {item.path, LeftReason::changed, detail};
}

// Walks to `path` without following a link and stats it: what is there now, or why nothing is.
struct Found {
    std::optional<struct stat> info;
    std::string why_not;  // when there is nothing to stat
    OpenFolder parent;
    std::string name;
};

Found find_file(TreeWalker& walker, const Path& path) {
    Found found;
    try {
        found.parent = walker.parent_of(path, found.name);
    } catch (const WalkError& error) {
        if (error.error == ENOENT || error.error == ELOOP || error.error == ENOTDIR || error.error == EXDEV) {
            found.why_not = error.what();
            return found;
        }
        throw ActionFailure(error.what());
    }
    struct stat info {};
    if (sys::fstatat(found.parent.fd, found.name.c_str(), &info, path.c_str()) != 0) {
        if (errno == ENOENT) {
            found.why_not = "no longer there";
            return found;
        }
        throw ActionFailure("Cannot check " + path + ": " + std::strerror(errno));
    }
    found.info = info;
    return found;
}

// Why `recorded`'s file is not what `found` holds now; empty when it is the same, untouched file.
std::string how_it_changed(const Found& found, const FileIdentity& recorded) {
    if (!found.info) {
        return found.why_not;
    }
    if (!S_ISREG(found.info->st_mode)) {
        return std::string("now ") + file_kind_name(found.info->st_mode);
    }
    if (!identity_of(*found.info).unchanged_since(recorded)) {
        return "changed since the scan";
    }
    return {};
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
    if (scanned == nullptr) {
        left = changed(item, "not a file the scan read");
        return std::nullopt;
    }
    if (scanned->stats.in_protected_folder) {
        left = LeftFile{item.path, LeftReason::protected_folder, "in a protected folder"};
        return std::nullopt;
    }
    const FileIdentity& recorded = scanned->identity;
    if (const auto kept = result.scanned.find(item.kept);
        kept != nullptr && kept->identity.device == recorded.device && kept->identity.inode == recorded.inode) {
        left = LeftFile{item.path, LeftReason::kept_file, "the same file as " + item.kept};
        return std::nullopt;
    }
    // The copy leaves only while the file that stays in its place is there and is the file the scan
    // read: moved away beside a deleted or replaced kept file, it would take the picture's last copy.
    const auto kept = result.scanned.find(item.kept);
    if (kept == nullptr) {
        left = LeftFile{item.path, LeftReason::kept_changed, "its kept file was not read by the scan"};
        return std::nullopt;
    }
    if (const std::string why = how_it_changed(find_file(walker, item.kept), kept->identity); !why.empty()) {
        left = LeftFile{item.path, LeftReason::kept_changed,
                        "its kept file changed since the scan: " + item.kept + " (" + why + ")"};
        return std::nullopt;
    }
    Found found = find_file(walker, item.path);
    if (const std::string why = how_it_changed(found, recorded); !why.empty()) {
        left = changed(item, why);
        return std::nullopt;
    }
    // Walked to now, by descriptor: a protected folder is known by what it is, whatever path leads to it.
    if (walker.passes_through(item.path, result.protected_folders)) {
        left = LeftFile{item.path, LeftReason::protected_folder, "in a protected folder"};
        return std::nullopt;
    }
    CheckedFile file;
    file.parent = std::move(found.parent);
    file.name = std::move(found.name);
    file.identity = recorded;
    return file;
}

}  // namespace pairwick::detail
