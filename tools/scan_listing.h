// The findings as plain text, one file a line, for reading and for grep.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// Each group's kept file (groups joined by a displaced keeper are one, under the file really kept),
// then its copies, each with its size, pixels and the reason it is not kept; then each review group's
// reference and the candidates like it.
// In lines, a name is printed as it is unless it holds a control character (a line break, say), a
// quote, a backslash, " (" or ": ": then it stands in double quotes, with \n, \t, \r, \", \\ and \xHH
// escapes. With `null_separated` (-0), each file is a record ending in NUL: "GROUP<TAB>ROLE<TAB>SIZE
// <TAB>PIXELS<TAB>REASON<TAB>NAME", the name as it is and last.
enum class ListingFormat { lines, null_separated };
void print_listing(std::ostream& out, const ScanResult& result, ListingFormat format = ListingFormat::lines);

// `name` as a line of the listing shows it.
std::string listed_name(std::string_view name);

}  // namespace pairwick::scan_tool
