// Tests never touch the user's own folders: ctest hands every test binary folders of the build's own
// (XDG_CACHE_HOME and the rest, with PAIRWICK_TEST_TMP); a binary run by hand, without them, makes a
// temporary folder for them first, so that no test reads or writes ~/.cache/pairwick, the user's trash
// or the remembered protected folders.
#pragma once

#include <cstdlib>
#include <string>

namespace pairwick::test {

inline void keep_out_of_the_users_folders() {
    if (std::getenv("PAIRWICK_TEST_TMP") != nullptr) {
        return;
    }
    std::string folder = "/tmp/pairwick-tests-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        std::abort();  // no test may run against the user's folders
    }
    ::setenv("PAIRWICK_TEST_TMP", (folder + "/tmp").c_str(), 1);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        ::setenv(name, (folder + "/" + name).c_str(), 1);
    }
}

}  // namespace pairwick::test
