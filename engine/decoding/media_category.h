// What kind of media a file name says it is.
#pragma once

#include "photo_tool_v16.h"

namespace pairwick {

// Lower-cased (ASCII) text after the last dot of `name`; empty when there is no dot.
std::string category_extension(std::string_view name);

// Category of a file name (last path component) by its extension.
MediaCategory media_category(std::string_view name);

}  // namespace pairwick
