/*
 * Looks up messages through gettext and puts values into them. start_translations must run before
 * the lookups, as it sets the locale and binds the domain they search. A counted message passes
 * through digits, then dngettext for the plural form, then fill for the placeholders.
 */
#include "tool_texts.h"

#include <langinfo.h>
#include <libintl.h>
#include <locale.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

namespace pairwick::scan_tool {

namespace {

constexpr const char* DOMAIN = "pairwick-scan";

bool translated() {
    // A loaded catalogue answers the empty text with its header; without one it comes back empty.
    const char* header = dgettext(DOMAIN, "");
    return header != nullptr && header[0] != '\0';
}

// The user's thousands separator, without changing the process's numeric locale.
std::string thousands_separator() {
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr)) {
        return {};
    }
    // The text belongs to the locale object, so it is copied before freelocale.
    std::string separator = nl_langinfo_l(THOUSEP, numeric);
    freelocale(numeric);
    return separator;
}

}  // namespace

std::string digits(std::int64_t count) {
    std::string text = std::to_string(count);
    if (!translated()) {
        return text;
    }
    const std::string separator = thousands_separator();
    if (separator.empty()) {
        return text;
    }
    const std::size_t sign = text.front() == '-' ? 1 : 0;
    // Works from the right, so positions still to be visited don't shift: with a comma, "-1234567"
    // becomes "-1234,567", then "-1,234,567". Starting after the sign keeps "-123" from becoming
    // "-,123".
    for (std::size_t at = text.size(); at > sign + 3; at -= 3) {
        text.insert(at - 3, separator);
    }
    return text;
}

namespace {

std::filesystem::path locale_folder(const char* program_path) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error && program_path != nullptr) {
        program = std::filesystem::absolute(program_path, error);
    }
    // Two steps up from the program: /usr/bin/x gives /usr/share/locale.
    return program.parent_path().parent_path() / "share" / "locale";
}

}  // namespace

void start_translations(const char* program_path) {
    setlocale(LC_MESSAGES, "");
    setlocale(LC_CTYPE, "");
    const std::filesystem::path folder = locale_folder(program_path);
    bindtextdomain(DOMAIN, folder.c_str());
    bind_textdomain_codeset(DOMAIN, "UTF-8");
}

const char* tr(const char* english) {
    return dgettext(DOMAIN, english);
}

std::string tr_count(std::int64_t count, const char* one, const char* many) {
    // The plural form takes an unsigned number, so a negative count picks the form for 0 while its
    // digits keep the sign.
    const auto form = static_cast<unsigned long>(count < 0 ? 0 : count);
    const std::string number = digits(count);
    return fill(dngettext(DOMAIN, one, many, form), {number});
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        // One digit is read, so "%10" is "%1" followed by "0". A placeholder without a value stays
        // as written, and inserted values are not scanned again.
        if (c == '%' && at + 1 < pattern.size() && pattern[at + 1] >= '1' && pattern[at + 1] <= '9') {
            const auto index = static_cast<std::size_t>(pattern[at + 1] - '1');
            if (index < values.size()) {
                text += *(values.begin() + index);
                ++at;
                continue;
            }
        }
        text += c;
    }
    return text;
}

}  // namespace pairwick::scan_tool
