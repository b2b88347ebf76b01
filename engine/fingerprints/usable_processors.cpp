/*
 * Takes the processors this thread may be scheduled on and lowers that count to the tightest CPU
 * quota of its cgroup. usable_processors reads the affinity mask, then asks cgroup_quota, which
 * locates the process's group, reads the quota files there and in the groups above it, and passes
 * their content to the two parsers. An absent, malformed or unlimited quota travels through as
 * nullopt, meaning no bound, so it leaves the count as it was. Nothing is cached: each call reads
 * the files again.
 */
#include "fingerprints/usable_processors.h"
#include "paths/path_text.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace pairwick {

namespace {

std::optional<std::string> first_line_of(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    return line;
}

// The path of this process's cgroup in the hierarchy named by `controller` in /proc/self/cgroup ("" for
// the unified one of cgroup v2, "cpu" for v1's), or nothing.
std::optional<std::string> cgroup_path(const std::string& controller) {
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        // A line reads id:controllers:path, so the path is all that follows the second colon, even
        // if it holds colons itself. For "cpu", the line "4:cpu,cpuacct:/a" gives "/a".
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::istringstream names(controllers);
        // The whole-field comparison is what matches the empty controller of "0::/a"; the loop
        // compares full names, so "cpu" does not match "cpuset".
        bool named = controllers == controller;
        for (std::string name; !named && std::getline(names, name, ',');) {
            named = !controller.empty() && name == controller;
        }
        if (named) {
            return line.substr(second + 1);
        }
    }
    return std::nullopt;
}

std::optional<unsigned> tighter(std::optional<unsigned> a, std::optional<unsigned> b) {
    if (a && b) {
        return std::min(*a, *b);
    }
    return a ? a : b;
}

// The tightest quota on the way up from the process's own cgroup, in both kinds of hierarchy (a
// hybrid system has both).
std::optional<unsigned> cgroup_quota() {
    std::optional<unsigned> tightest;
    // Both "/" and "" stand for the root: it is read as "", which avoids a double slash in the
    // file name, and it ends the walk.
    const auto each_level = [](std::string path, const auto& read) {
        for (;;) {
            read(path == "/" ? std::string() : path);
            if (path.empty() || path == "/") {
                return;
            }
            path = folder_of(path);
        }
    };
    if (const std::optional<std::string> unified = cgroup_path("")) {
        for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
            each_level(*unified, [&](const std::string& at) {
                if (const std::optional<std::string> text = first_line_of(root + at + "/cpu.max")) {
                    tightest = tighter(tightest, processors_of_cpu_max(*text));
                }
            });
        }
    }
    if (const std::optional<std::string> v1 = cgroup_path("cpu")) {
        for (const char* root : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            each_level(*v1, [&](const std::string& at) {
                const std::optional<std::string> quota = first_line_of(root + at + "/cpu.cfs_quota_us");
                const std::optional<std::string> period = first_line_of(root + at + "/cpu.cfs_period_us");
                if (quota && period) {
                    // std::stoll throws on text that is no number or is out of range; catching it
                    // here skips this level only, and the walk goes on.
                    try {
                        tightest = tighter(tightest, processors_of_quota(std::stoll(*quota), std::stoll(*period)));
                    } catch (const std::exception&) {
                    }
                }
            });
        }
    }
    return tightest;
}

}  // namespace

std::optional<unsigned> processors_of_quota(long long quota, long long period) {
    if (quota <= 0 || period <= 0) {
        return std::nullopt;
    }
    // Rounded up, so a part of a processor counts as one: 150000 over 100000 gives 249999 / 100000
    // = 2.
    return static_cast<unsigned>(std::max(1LL, (quota + period - 1) / period));
}

std::optional<unsigned> processors_of_cpu_max(std::string_view text) {
    std::istringstream in{std::string(text)};
    // Read as a word because the first field may be "max", which would fail as a number.
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max") {
        return std::nullopt;
    }
    try {
        return processors_of_quota(std::stoll(quota), period);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

unsigned usable_processors() {
    unsigned count = 0;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // On failure, as when the kernel's mask is larger than cpu_set_t, count stays 0 and the
    // fallback below applies.
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        count = static_cast<unsigned>(CPU_COUNT(&mask));
    }
    if (count == 0) {
        count = std::max(1U, std::thread::hardware_concurrency());
    }
    if (const std::optional<unsigned> quota = cgroup_quota()) {
        count = std::min(count, *quota);
    }
    return std::max(1U, count);
}

}  // namespace pairwick
