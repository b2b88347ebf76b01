// The tool's words in the user's language, from gettext's catalogue "pairwick-scan"; without one for
// the user's language they are the English sources, byte for byte. Machine-read output (--list, the
// JSON report) and the logs are never translated.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace pairwick::scan_tool {

// Takes the user's language for messages from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG)
// and finds the catalogues under the prefix the program runs from (bin/ beside share/locale/). Only
// messages and character type follow the locale: numbers in reports and logs stay as they are.
void start_translations(const char* program_path);

// `english` in the user's language.
const char* tr(const char* english);

// A count with the words that agree with it in the user's language: `one` and `many` hold "%1" where
// the count goes ("%1 file", "%1 files"). Translated, the count's digits are grouped as the user's
// locale groups them.
std::string tr_count(std::int64_t count, const char* one, const char* many);

// `count` as the user reads numbers: grouped by their locale when translated, plain digits otherwise.
std::string digits(std::int64_t count);

// `pattern` with "%1", "%2", ... replaced by `values` in order, so that a translation may put them
// where its language wants them.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// Marks a text for the catalogue where it is kept in a constant and translated where it is used.
constexpr const char* tr_noop(const char* english) {
    return english;
}
constexpr std::pair<const char*, const char*> plural_noop(const char* one, const char* many) {
    return {one, many};
}

}  // namespace pairwick::scan_tool
