#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "decoding/media_category.h"
#include "photo_tool_v16.h"

namespace pairwick {

namespace {

// Folders that hold what earlier runs moved away (or that users keep deleted files in): never walked.
constexpr std::array<std::string_view, 3> PRUNED_DIRECTORIES{"Duplicates", "For Review", "Deleted Files"};

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

enum class EntryKind { directory, directory_link, other };

// The listing's own type when it has one; otherwise lstat. A link is a directory link only when its
// target is a directory; a broken link or a link to a file is listed like a file.
EntryKind entry_kind(const Path& entry_path, unsigned char listed_type) {
    if (listed_type == DT_DIR) {
        return EntryKind::directory;
    }
    if (listed_type != DT_LNK && listed_type != DT_UNKNOWN) {
        return EntryKind::other;
    }
    struct stat info {};
    if (listed_type == DT_UNKNOWN) {
        if (lstat(entry_path.c_str(), &info) != 0) {
            return EntryKind::other;
        }
        if (S_ISDIR(info.st_mode)) {
            return EntryKind::directory;
        }
        if (!S_ISLNK(info.st_mode)) {
            return EntryKind::other;
        }
    }
    if (stat(entry_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return EntryKind::directory_link;
    }
    return EntryKind::other;
}

PathList& list_for(Inventory& inventory, MediaCategory category) {
    switch (category) {
        case MediaCategory::images:
            return inventory.images;
        case MediaCategory::videos:
            return inventory.videos;
        case MediaCategory::audio:
            return inventory.audio;
        case MediaCategory::others:
            break;
    }
    return inventory.others;
}

bool is_pruned(std::string_view name) {
    return std::find(PRUNED_DIRECTORIES.begin(), PRUNED_DIRECTORIES.end(), name) != PRUNED_DIRECTORIES.end();
}

// Folders already walked, by device and inode. A folder mounted a second time inside the tree (a bind
// mount of the tree into itself, one disk mounted at two places) would list its files twice, and each
// could be moved as the other's copy, or put back under the name that goes away with the mount.
using WalkedFolders = std::set<std::pair<dev_t, ino_t>>;

bool first_visit(const Path& directory, WalkedFolders& walked) {
    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0) {
        return true;  // opendir will tell
    }
    return walked.emplace(info.st_dev, info.st_ino).second;
}

void walk_directory(const Path& directory, Inventory& inventory, WalkedFolders& walked) {
    if (!first_visit(directory, walked)) {
        return;
    }
    PathList subdirectories;
    {
        // The handle is closed before descending, so a deep tree holds one open directory at a time.
        std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
        if (!dir) {
            return;  // unreadable, vanished or not a directory: contributes nothing
        }
        while (const dirent* entry = readdir(dir.get())) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            Path entry_path = join_path(directory, name);
            switch (entry_kind(entry_path, entry->d_type)) {
                case EntryKind::directory:
                    if (!is_pruned(name)) {
                        subdirectories.push_back(std::move(entry_path));
                    }
                    break;
                case EntryKind::directory_link:
                    break;  // counts as a sub-directory, but links are never entered
                case EntryKind::other:
                    list_for(inventory, media_category(name)).push_back(std::move(entry_path));
                    break;
            }
        }
    }
    for (const Path& subdirectory : subdirectories) {
        walk_directory(subdirectory, inventory, walked);
    }
}

}  // namespace

Inventory scan_files(const Path& folder) {
    Inventory inventory;
    WalkedFolders walked;
    walk_directory(folder, inventory, walked);
    return inventory;
}

}  // namespace pairwick
