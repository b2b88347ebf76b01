// Times moving FILES duplicates on one disk through the actions' one path (identity checks, folders by
// descriptor, the journal written ahead), and the undo of those moves. Each round makes a fresh tree;
// medians of ROUNDS rounds.
//   move_bench [FILES [ROUNDS [FOLDER]]]      defaults: 10000, 7, a new folder under $TMPDIR or /tmp
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fingerprints/fingerprint_store.h"
#include "photo_tool_v16.h"

namespace {

namespace fs = std::filesystem;
using pairwick::Path;

// FILES copies of a 4 KiB clip over 100 folders, and the result a scan of them gives.
pairwick::ScanResult make_tree(const fs::path& tree, int files) {
    // Whatever an earlier round or a stopped run left goes first, so moved files and old folders
    // cannot affect this round.
    fs::remove_all(tree);
    const std::string content(4096, 'c');
    pairwick::ScanResult result;
    result.folder = tree.string();
    result.dup_folder = (tree / "Duplicates").string();
    result.review_folder = (tree / "For Review").string();
    const Path keeper = (tree / "clip.mp4").string();
    fs::create_directories(tree);
    std::ofstream(keeper) << content;
    for (int i = 0; i < files; ++i) {
        // Copies are dealt out in turn: 0, 100 and 200 land in d0, 101 in d1. The number in each
        // name runs over the whole tree, so no two copies share a name even across folders.
        const fs::path folder = tree / std::string("d").append(std::to_string(i % 100));
        fs::create_directories(folder);
        const Path file = (folder / std::string("c").append(std::to_string(i)).append(".mp4")).string();
        // The temporary stream closes at the end of this statement, so the content has left its
        // buffer before the lstat calls below read size and identity.
        std::ofstream(file) << content;
        result.duplicates.push_back(file);
    }
    // No scan runs here: the group is put together by hand, with the keeper as its key and its
    // master and every copy as a member.
    result.dup_groups.insert({keeper, {keeper, result.duplicates}});
    for (const Path& path : result.duplicates) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        result.scanned.insert(path, {{0, info.st_size, 0.0}, pairwick::identity_of(info)});
    }
    struct stat info {};
    ::lstat(keeper.c_str(), &info);
    result.scanned.insert(keeper, {{0, info.st_size, 0.0}, pairwick::identity_of(info)});
    ::sync();
    return result;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy to sort, so the caller's order stays. Needs at least one value; 7 values give
// index 3, the middle, and 4 give index 2, the upper of the two middle ones.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base =
        argc > 3 ? fs::path(argv[3]) : fs::path(tmp != nullptr ? tmp : "/tmp") / "pairwick-move-bench";
    std::vector<double> moves;
    std::vector<double> undos;
    for (int round = 0; round < rounds; ++round) {
        const pairwick::ScanResult result = make_tree(base / "tree", files);
        pairwick::ActionRequest request;
        request.selection = pairwick::default_selection(result, true, false);
        request.log_folder = result.folder;
        // The clock starts once the tree and the selection are ready, so only run_action is
        // measured.
        auto start = std::chrono::steady_clock::now();
        const pairwick::ActionReport report = pairwick::run_action(result, request);
        moves.push_back(seconds_since(start));
        // A round that moved fewer files would look faster than it is, so it ends the run; the
        // tree stays on disk, as the cleanup is not reached.
        if (report.moved_count() != files) {
            std::fprintf(stderr, "moved %lld of %d: %s\n", static_cast<long long>(report.moved_count()), files,
                         report.message.c_str());
            return 1;
        }
        ::sync();
        // Restarted after the sync, so writes still pending from the moves are not charged to the
        // undo.
        start = std::chrono::steady_clock::now();
        const pairwick::UndoReport undo = pairwick::undo_action(report.log_path);
        undos.push_back(seconds_since(start));
        if (undo.put_back != files) {
            std::fprintf(stderr, "put back %lld of %d: %s\n", static_cast<long long>(undo.put_back), files,
                         undo.message.c_str());
            return 1;
        }
    }
    // Removes the base folder itself, including one named on the command line, with everything in
    // it.
    fs::remove_all(base);
    const double move = median(moves);
    const double undo = median(undos);
    // Half a second for 10000 files prints as 50.0 us a file; an undo of 0.6 s beside it prints as
    // 1.20 x.
    std::printf("%d files, medians of %d rounds: moves %.3f s (%.1f us a file), undo %.3f s (%.2f x the moves)\n",
                files, rounds, move, move / files * 1e6, undo, undo / move);
    return 0;
}
