// The folders the actions file things into.
#pragma once

#include "photo_tool_v16.h"

namespace pairwick {

// Name of the sub-folder a file of this category goes to: "Images", "Videos", "Audio" or "Others".
std::string_view category_folder(MediaCategory category);

}  // namespace pairwick
