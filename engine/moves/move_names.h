// The names a moved file takes: internal to the file actions.
#pragma once

#include <cstdint>
#include <string>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// The longest name a folder entry may have, in bytes.
inline constexpr std::size_t NAME_BYTES_MAX = 255;

// The n-th name to try for `file_name` in its destination folder: the name itself for n = 0, then
// "{stem}_{n}{extension}", the stem shortened (never inside a UTF-8 sequence) so the whole name fits
// NAME_BYTES_MAX.
std::string attempt_name(const std::string& file_name, std::int64_t n);

// The file name of `path`: the text after its last slash.
std::string file_name_of(const Path& path);

// base_folder/{category}, the category by the file's own name.
Path category_destination(const Path& base_folder, const Path& file);

}  // namespace pairwick::detail
