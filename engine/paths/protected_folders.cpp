/*
 * Decides whether scanned files lie in protected folders. Each given folder is first resolved to
 * its real path, device and inode. The map's constructor then reads the mounts once, locates those
 * folders on their disks and tests the scanned root. After that, a query climbs from the file's
 * folder towards the root, remembering the answer for the folders it visits.
 */
#include "paths/protected_folders.h"
#include "paths/path_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pairwick {

namespace {

// Inode numbers are unique only within one file system, so the device must match too.
bool same_folder(const struct stat& info, const ProtectedFolder& folder) {
    return static_cast<std::uint64_t>(info.st_dev) == folder.device &&
           static_cast<std::uint64_t>(info.st_ino) == folder.inode;
}

}  // namespace

// `why` is written only on failure. Links are resolved before the stat, so the identity belongs to
// the path that is stored.
std::optional<ProtectedFolder> resolve_protected_folder(const Path& folder, std::string& why) {
    if (folder.empty()) {
        why = "no folder given";
        return std::nullopt;
    }
    // Given a null buffer, realpath allocates the result with malloc, hence the free as deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
    if (resolved == nullptr) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::stat(resolved.get(), &info) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = "not a folder";
        return std::nullopt;
    }
    return ProtectedFolder{folder, resolved.get(), static_cast<std::uint64_t>(info.st_dev),
                           static_cast<std::uint64_t>(info.st_ino)};
}

namespace detail {

// One unreachable folder does not stop the others; the order given is kept, and so are duplicates.
std::vector<ProtectedFolder> resolve_protected_folders(const PathList& given, std::vector<std::string>& notices) {
    std::vector<ProtectedFolder> folders;
    for (const Path& folder : given) {
        std::string why;
        if (std::optional<ProtectedFolder> resolved = resolve_protected_folder(folder, why)) {
            folders.push_back(std::move(*resolved));
        } else {
            std::string notice = "Protected folder ";
            notice.append(folder).append(" cannot be reached (").append(why).append("); it protects nothing.");
            notices.push_back(std::move(notice));
        }
    }
    return folders;
}

// `folders` is kept by reference, so the caller's vector must outlive this map. With no folders
// the mounts are not read and every query answers false.
ProtectionMap::ProtectionMap(const Path& root, const std::vector<ProtectedFolder>& folders)
    : root_(root), folders_(folders) {
    if (folders_.empty()) {
        return;
    }
    mounts_ = MountTable::of_this_process();
    for (const ProtectedFolder& folder : folders_) {
        // A folder with no known mount gets no disk location, but its device and inode still
        // identify it.
        if (std::optional<DiskLocation> location = mounts_.location_of(folder.resolved)) {
            protected_locations_.push_back(std::move(*location));
        }
    }
    std::string why;
    // The scanned folder may itself lie in a protected one (or be one), whatever link leads to it.
    if (const std::optional<ProtectedFolder> resolved_root = resolve_protected_folder(root, why)) {
        resolved_root_ = resolved_root->resolved;
        for (const ProtectedFolder& folder : folders_) {
            if (is_under(resolved_root->resolved, folder.resolved) ||
                (resolved_root->device == folder.device && resolved_root->inode == folder.inode)) {
                root_protected_ = true;
            }
        }
        // Needs the mounts and protected locations filled in above.
        root_protected_ = root_protected_ || on_protected_disk_place(resolved_root_);
    }
}

Path ProtectionMap::resolved_below_root(const Path& folder) const {
    if (resolved_root_.empty()) {
        return {};
    }
    // Appended, not chained with `+`: GCC 12 warns falsely (-Wstringop-overflow) on the chain.
    Path resolved = resolved_root_ == "/" ? Path() : resolved_root_;
    // `folder` must start with the text of root_. If root_ is "/link" and resolves to "/disk/a",
    // "/link/b" leaves "/b" and gives "/disk/a/b". A root_ ending in '/' leaves "b", so the slash
    // is added.
    const std::string_view rest = std::string_view(folder).substr(root_.size());
    if (!rest.empty() && rest.front() != '/') {
        resolved.push_back('/');
    }
    resolved.append(rest);
    return resolved;
}

// Below the root the scan follows no link, so the root's resolved path and the rest of the folder's
// path name it without links; its mount says where that is on its disk.
bool ProtectionMap::on_protected_disk_place(const Path& resolved) const {
    if (protected_locations_.empty() || resolved.empty()) {
        return false;
    }
    const std::optional<DiskLocation> location = mounts_.location_of(resolved);
    return location && std::any_of(protected_locations_.begin(), protected_locations_.end(),
                                   [&location](const DiskLocation& folder) { return location->lies_in(folder); });
}

bool ProtectionMap::holds(const Path& file) {
    return root_protected_ || (!folders_.empty() && folder_protected(split_path(file).folder));
}

// The scan walked the tree without following links, so each folder below the root is what lstat sees.
bool ProtectionMap::folder_protected(const Path& folder) {
    // Ends the climb by length, as the paths share the root's text. With root_ "/p/", the file
    // "/p/x" has the folder "/p", shorter than root_ yet the root itself.
    if (folder.size() <= root_.size()) {
        return root_protected_;
    }
    if (const auto known = known_.find(folder); known != known_.end()) {
        return known->second;
    }
    bool found = false;
    struct stat info {};
    // When lstat fails, the folder itself matches nothing, but its parent's answer still counts.
    if (::lstat(folder.c_str(), &info) == 0) {
        for (const ProtectedFolder& protected_folder : folders_) {
            found = found || same_folder(info, protected_folder);
        }
        found = found || (S_ISDIR(info.st_mode) && on_protected_disk_place(resolved_below_root(folder)));
    }
    const Path parent = split_path(folder).folder;
    // A folder inherits protection from its parent. The inequality stops the recursion at "/" and
    // ".", which are their own parents.
    found = found || (parent != folder && folder_protected(parent));
    // Stored for the map's lifetime, so files sharing a folder cost one lookup, and changes on
    // disk after the first answer are not seen.
    known_.emplace(folder, found);
    return found;
}

}  // namespace detail

}  // namespace pairwick
