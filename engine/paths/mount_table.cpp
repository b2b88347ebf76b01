/*
 * Turns the kernel's mount list into a table and maps a resolved path to a device and a path
 * within that file system, so two names of one folder compare equal. Parsing splits a line into
 * fields, decodes the two paths and keeps the file's order, which the lookup relies on when mounts
 * share a point. Locations are then compared by device and whole path components.
 */
#include "paths/mount_table.h"
#include "paths/path_text.h"

#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace pairwick::detail {

namespace {

// mountinfo writes a space, tab, line feed and backslash in a path as three octal digits ("\040").
Path unescaped(std::string_view field) {
    Path path;
    path.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A first digit of at most 3 keeps the value within one byte: "\377" is 255.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            int value = 0;
            const auto [end, error] = std::from_chars(field.data() + i + 1, field.data() + i + 4, value, 8);
            // from_chars stops at the first character that is not octal, so the end must be
            // checked too: "\040" becomes a space, while "\048" is copied as it stands.
            if (error == std::errc() && end == field.data() + i + 4) {
                path.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        path.push_back(field[i]);
    }
    return path;
}

// The views point into `line`, so its text must outlive them. Runs of spaces give no empty fields.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) {
            fields.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return fields;
}

}  // namespace

bool DiskLocation::lies_in(const DiskLocation& folder) const {
    return device == folder.device && is_under(path, folder.path);
}

MountTable MountTable::of_this_process() {
    std::ifstream file("/proc/self/mountinfo");
    std::ostringstream text;
    // If the file did not open, nothing is inserted and parse gets empty text, which gives an
    // empty table.
    text << file.rdbuf();
    return parse(text.str());
}

MountTable MountTable::parse(std::string_view mountinfo) {
    MountTable table;
    std::size_t start = 0;
    while (start < mountinfo.size()) {
        const std::size_t end = std::min(mountinfo.find('\n', start), mountinfo.size());
        // "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS ...": the first five are all we need.
        const std::vector<std::string_view> fields = fields_of(mountinfo.substr(start, end - start));
        // Advanced before the checks below, since their `continue` would otherwise read the same
        // line forever.
        start = end + 1;
        if (fields.size() < 5) {
            continue;
        }
        const std::string_view numbers = fields[2];
        const std::size_t colon = numbers.find(':');
        unsigned major_number = 0;
        unsigned minor_number = 0;
        if (colon == std::string_view::npos ||
            std::from_chars(numbers.data(), numbers.data() + colon, major_number).ec != std::errc() ||
            std::from_chars(numbers.data() + colon + 1, numbers.data() + numbers.size(), minor_number).ec !=
                std::errc()) {
            continue;
        }
        // Decoded only after the split: a decoded space would otherwise cut a path into two
        // fields.
        Mount mount{static_cast<std::uint64_t>(::makedev(major_number, minor_number)), unescaped(fields[3]),
                    unescaped(fields[4])};
        if (mount.root.empty() || mount.root.front() != '/' || mount.mount_point.empty() ||
            mount.mount_point.front() != '/') {
            continue;  // a root outside the file system ("net:[...]") names no folder
        }
        table.mounts_.push_back(std::move(mount));
    }
    return table;
}

std::optional<DiskLocation> MountTable::location_of(const Path& resolved) const {
    const Mount* showing = nullptr;
    for (const Mount& mount : mounts_) {
        // Every mount point that passes is a leading part of `resolved`, so equal lengths mean the
        // same point; `>=` then lets the later mount win.
        if (is_under(resolved, mount.mount_point) &&
            (showing == nullptr || mount.mount_point.size() >= showing->mount_point.size())) {
            showing = &mount;
        }
    }
    if (showing == nullptr) {
        return std::nullopt;
    }
    // What is left is empty or starts with '/'. With root "/data" shown at "/mnt/b", "/mnt/b/x"
    // leaves "/x" and gives "/data/x". Cutting one character for "/" would lose that slash.
    const std::string_view below = showing->mount_point == "/"
                                       ? std::string_view(resolved)
                                       : std::string_view(resolved).substr(showing->mount_point.size());
    Path path = showing->root;
    if (!below.empty()) {
        if (path.back() == '/') {
            path.pop_back();
        }
        path.append(below);
    }
    return DiskLocation{showing->device, path.empty() ? "/" : path};
}

}  // namespace pairwick::detail
