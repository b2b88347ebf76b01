/*
 * Handles paths purely as text, never asking the file system, so links and ".." are not resolved;
 * it also formats times. Callers that need real folders must resolve them before comparing.
 */
#include "paths/path_text.h"

namespace pairwick {

// An empty directory adds no slash, so a relative name stays relative.
Path join_path(const Path& directory, std::string_view name) {
    Path joined = directory;
    if (!joined.empty() && joined.back() != '/') {
        joined.push_back('/');
    }
    joined.append(name);
    return joined;
}

// "/a//" becomes "/a" and "///" becomes "/"; empty stays empty.
Path without_trailing_slashes(const Path& folder) {
    const std::size_t end = folder.find_last_not_of('/');
    if (end == Path::npos) {
        return folder.empty() ? folder : Path("/");
    }
    return folder.substr(0, end + 1);
}

// "a" gives "." and "a", "/a" gives "/" and "a". Splitting "/" or "." gives the same folder again,
// which a caller climbing upwards must use as its end.
PathParts split_path(const Path& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == Path::npos) {
        return {".", path};
    }
    return {slash == 0 ? Path("/") : path.substr(0, slash), path.substr(slash + 1)};
}

std::string_view name_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Path folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return Path(path.substr(0, slash == 0 ? 1 : slash));
}

bool is_under(std::string_view path, std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    if (folder == "/") {
        return !path.empty() && path.front() == '/';
    }
    // An empty folder holds nothing. The size is compared first, so the index stays within `path`.
    return !folder.empty() && path.starts_with(folder) &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string local_time_text(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    // strftime returns 0 when the text and its terminator do not fit, so the result is then empty.
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return {text, length};
}

}  // namespace pairwick
