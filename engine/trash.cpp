#include <gio/gio.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "photo_tool_v16.h"

namespace pairwick {

namespace {

// GIO keeps the home trash under the user data folder and makes it on demand; if that folder cannot
// exist there is no trash to send anything to, and we say so before touching a file.
void require_trash_facility() {
    const char* data_dir = g_get_user_data_dir();
    if (data_dir == nullptr || g_mkdir_with_parents(data_dir, 0700) != 0) {
        throw std::runtime_error(std::string("The recycle bin is not available: the user data folder ") +
                                 (data_dir != nullptr ? data_dir : "(unknown)") + " cannot be created");
    }
}

// GIO's own message on failure; nothing when the file went to the trash.
std::optional<std::string> trash_one(const Path& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    std::optional<std::string> message;
    if (g_file_trash(file, nullptr, &error) == FALSE) {
        message = error != nullptr ? error->message : "unknown error";
        if (error != nullptr) {
            g_error_free(error);
        }
    }
    g_object_unref(file);
    return message;
}

}  // namespace

std::vector<TrashFailure> stage_for_deletion(const PathList& files) {
    require_trash_facility();
    std::vector<TrashFailure> failures;
    for (const Path& file : files) {
        // Lexical only: "missing/../a.jpg" means "a.jpg" even though "missing" does not exist.
        Path normalised = std::filesystem::path(file).lexically_normal().string();
        if (std::optional<std::string> message = trash_one(normalised)) {
            // Flushed at once, so the line is not lost if the program ends abruptly afterwards.
            std::cout << "Error deleting " << file << ": " << *message << std::endl;
            failures.push_back({file, *message});
        }
    }
    return failures;
}

}  // namespace pairwick
