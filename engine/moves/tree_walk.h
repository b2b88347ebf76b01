// Reaching folders inside the scanned folder by descriptor, one component at a time, without ever
// following a symbolic link: internal to the file actions.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// A path could not be walked: a component is a link, not a folder, or missing (`error` says which), or
// the path does not lie inside the scanned folder.
struct WalkError : std::runtime_error {
    WalkError(const std::string& message, int error_number) : std::runtime_error(message), error(error_number) {}
    int error;
};

// A folder reached by descriptor, and the path we show for it.
struct OpenFolder {
    int fd = -1;
    Path shown;
};

class TreeWalker {
public:
    // Opens `root`, the folder the user chose; it may itself be reached through a link, as it was when
    // it was scanned. Throws std::system_error when it cannot be opened.
    explicit TreeWalker(const Path& root);
    ~TreeWalker();
    TreeWalker(const TreeWalker&) = delete;
    TreeWalker& operator=(const TreeWalker&) = delete;

    const Path& root() const { return root_; }

    // True when `path` names an entry below the root (paths of a scan all start with the root's text).
    bool holds(const Path& path) const;

    // The folder holding `path`, walked to from the root, and the entry's own name in it. Throws
    // WalkError when a component on the way is a link, not a folder, or missing. The descriptor stays
    // open, owned by the walker, until the next trim(). A folder walked before is used again only while
    // it, and every folder above it, still stands at its path: one moved away (and perhaps replaced by a
    // link) is walked to afresh, so nothing is ever reached through where a folder went.
    OpenFolder parent_of(const Path& path, std::string& name);

    // True when the folder holding `path`, or a folder above it up to the root, is one of `folders`, by
    // device and inode as they were walked: call it right after parent_of(path).
    bool passes_through(const Path& path, const std::vector<ProtectedFolder>& folders) const;

    // True when `folder`, as parent_of or make_folder gave it (and before the next trim), and every
    // folder above it still stand at their paths inside the root: false when one was moved away or
    // replaced (by a link, say) since, so that what was just moved through its descriptor may lie
    // outside the tree. One look-up a folder on the way.
    bool still_stands(const OpenFolder& folder);

    // `folder` (below or at the root), with every missing component made. Throws WalkError when a
    // component is a link or not a folder, std::system_error when one cannot be made.
    OpenFolder make_folder(const Path& folder);

    // Closes the folders walked so far once there are many (a tree of thousands of folders would
    // otherwise run out of descriptors). Call between files, when no OpenFolder is in use.
    void trim();

private:
    // A folder walked before, with what it was when it was opened.
    struct Held {
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };

    OpenFolder walk(const std::string& relative, bool create);
    bool still_in_place(const std::string& relative, const Held& held);
    void forget(const std::string& relative);
    std::string relative_of(const Path& path) const;

    Path root_;
    int root_fd_ = -1;
    Held root_held_;
    std::map<std::string, Held> opened_;  // relative folder path -> descriptor
};

}  // namespace pairwick::detail
