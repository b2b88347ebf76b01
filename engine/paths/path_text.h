// Paths as the engine handles them: text, split, joined and compared by whole components in one way,
// so that a file and the folder holding it are named alike everywhere (join_path, split_path and
// without_trailing_slashes, in the public header, are part of it).
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "photo_tool_v16.h"

namespace pairwick {

// The text after the last '/': the whole of `path` when it has none, empty when it ends in '/'.
std::string_view name_of(std::string_view path);

// The text before the last '/': empty when there is none ("a" is an entry of the folder it is
// relative to), "/" for an entry of the root.
Path folder_of(std::string_view path);

// Whether `path` is `folder` or lies below it, by whole components: "/a/bc" is not under "/a/b", and
// every absolute path is under "/". A trailing slash of `folder` changes nothing.
bool is_under(std::string_view path, std::string_view folder);

// `when` in the local time zone, as strftime's `format` gives it (at most 63 bytes).
std::string local_time_text(std::time_t when, const char* format);

}  // namespace pairwick
