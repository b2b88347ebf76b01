/*
 * Builds what the engine tests work on: a temporary folder per test, generated pictures, hand-made
 * scan results and a clock that can be moved on. A test writes files into its folder and may pass
 * them to result_over, whose result move_findings turns into an action. The clock offset is shared
 * by the whole process, so SetUp clears it first.
 */
#include "test_support.h"

#include <sys/stat.h>

#include <vips/vips8>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "fingerprints/fingerprint_store.h"

namespace pairwick::test {

void TempDirTest::SetUp() {
    reset_store_clock();
    const char* base = std::getenv("PAIRWICK_TEST_TMP");
    fs::path parent = base != nullptr ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(parent);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, which would otherwise split the name into
    // nested folders.
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    // The process id keeps test processes running side by side apart. A folder left by an earlier
    // process with the same id is removed first, so the test starts empty.
    root = parent / (name + "." + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
}

void TempDirTest::TearDown() {
    std::error_code ignored;
    // Read-only folders made by a test would stop the removal.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Done before the iterator moves on and descends, so a folder closed by the test can be
        // opened. Errors do not throw.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

std::string TempDirTest::path(const std::string& relative) const {
    return (root / relative).string();
}

std::string TempDirTest::write_file(const std::string& relative, const std::string& content) const {
    fs::path file = root / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    return file.string();
}

void write_image(const std::string& file, const ImageSpec& picture, const std::string& save_options) {
    struct Wave {
        double fx, fy, phase, amplitude;
    };
    // The generator's sequence is fixed by the C++ standard but the distributions are not, so a
    // seed repeats its picture only under the same standard library.
    std::mt19937 random(static_cast<unsigned>(picture.seed));
    std::uniform_real_distribution<double> frequency(0.5, 6.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Wave> waves[3];
    for (auto& channel : waves) {
        for (int i = 0; i < 5; ++i) {
            channel.push_back({frequency(random), frequency(random), unit(random) * 6.283, 0.3 + unit(random)});
        }
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Sampling the columns backwards gives an exact mirror image before encoding: with
            // width 320, x = 0 takes the wave value of column 319.
            int source_x = picture.mirrored ? picture.width - 1 - x : x;
            double u = static_cast<double>(source_x) / picture.width;
            double v = static_cast<double>(y) / picture.height;
            for (int c = 0; c < 3; ++c) {
                double sum = 0.0;
                double weight = 0.0;
                for (const Wave& w : waves[c]) {
                    sum += w.amplitude * std::sin(6.283 * (w.fx * u + w.fy * v) + w.phase);
                    weight += w.amplitude;
                }
                // Each sine lies in -1 to 1, so `sum` stays within plus or minus `weight` and the
                // value within 0 to 255. A sum of half the weight gives 191.25, stored as 191.
                double value = 127.5 + 127.5 * sum / weight;
                pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3 + c] =
                    static_cast<unsigned char>(std::lround(value));
            }
        }
    }
    // new_from_memory does not copy: `pixels` outlives the write below.
    vips::VImage image = vips::VImage::new_from_memory(pixels.data(), pixels.size(), picture.width, picture.height,
                                                       3, VIPS_FORMAT_UCHAR);
    image.write_to_file((file + save_options).c_str());
}

namespace {

// Seeded normal noise made at 1/`factor` of the size and enlarged smoothly: colour structure of about
// `factor` pixels.
vips::VImage noise_layer(int width, int height, int factor, double sigma, int seed) {
    std::vector<vips::VImage> bands;
    for (int band = 0; band < 3; ++band) {
        // The division rounds down, so two extra cells keep the enlarged layer at least as large
        // as the crop: width 320 at factor 32 gives 12 cells, or 384 pixels. Separate seeds make
        // the channels differ.
        bands.push_back(vips::VImage::gaussnoise(
            width / factor + 2, height / factor + 2,
            vips::VImage::option()->set("sigma", sigma)->set("mean", 0.0)->set("seed", seed + band)));
    }
    vips::VImage small = vips::VImage::bandjoin(bands);
    if (factor == 1) {
        return small.crop(0, 0, width, height);
    }
    return small.resize(factor, vips::VImage::option()->set("kernel", VIPS_KERNEL_CUBIC))
        .crop(0, 0, width, height);
}

}  // namespace

void write_photo_like(const std::string& file, int width, int height, int seed, bool mirrored) {
    const int frame = std::max(width, height);
    // For a 1600-pixel frame the factors are 160, 10, 3 and 1. Seed steps of 3 leave room for each
    // layer's three bands, and adding 120 lifts the zero-mean noise to a mid-tone.
    vips::VImage picture = noise_layer(width, height, std::max(2, frame / 10), 45.0, seed * 10) +
                           noise_layer(width, height, std::max(2, frame / 160), 14.0, seed * 10 + 3) +
                           noise_layer(width, height, 3, 7.0, seed * 10 + 6) +
                           noise_layer(width, height, 1, 2.5, seed * 10 + 9) + 120.0;
    // Normal noise has no bounds; the cast clips what falls outside 0 to 255. The sRGB tag tells
    // the savers that the three joined bands are colour.
    picture = picture.cast(VIPS_FORMAT_UCHAR)
                  .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (mirrored) {
        picture = picture.flip(VIPS_DIRECTION_HORIZONTAL);
    }
    if (file.ends_with(".jpg")) {
        picture.jpegsave(file.c_str(),
                         vips::VImage::option()->set("Q", 90)->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON));
        return;
    }
    picture.write_to_file(file.c_str());
}

void RecordingWorker::progress_update(std::int64_t scanned, std::int64_t total, std::int64_t duplicates,
                                      std::int64_t review) {
    calls.push_back({scanned, total, duplicates, review});
    // Counts the call just recorded: with `stop_after` 2 the second call asks for the stop. Calls
    // that still arrive afterwards are recorded too.
    if (stop_after >= 0 && static_cast<int>(calls.size()) >= stop_after) {
        stop();
    }
}

std::string read_file(const std::string& file) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

ScanResult result_over(const fs::path& root, const PathList& duplicates, const std::vector<ReviewPair>& review,
                       const Path& keeper) {
    ScanResult result;
    result.folder = root.string();
    result.dup_folder = join_path(result.folder, "Duplicates");
    result.review_folder = join_path(result.folder, "For Review");
    result.duplicates = duplicates;
    result.review = review;
    const auto note = [&](const Path& path) {
        struct stat info {};
        // lstat describes a link itself, not its target. A path that does not exist is left out of
        // `scanned`.
        if (::lstat(path.c_str(), &info) == 0) {
            result.scanned.insert(path, {{0, info.st_size, 0.0}, identity_of(info)});
        }
    };
    // Every duplicate has a file kept in its place, or the actions would leave it.
    Path kept = keeper;
    if (kept.empty() && !duplicates.empty()) {
        kept = join_path(result.folder, "kept.jpg");
        // The temporary stream closes at the end of this statement, so note() below reads the full
        // 13 bytes.
        std::ofstream(kept) << "the file kept";
    }
    if (!kept.empty()) {
        note(kept);
        result.dup_groups.insert({kept, {kept, duplicates}});
    }
    for (const Path& path : duplicates) {
        note(path);
    }
    for (const ReviewPair& pair : review) {
        note(pair.first);
        note(pair.second);
    }
    return result;
}

ActionReport move_findings(const ScanResult& result, bool duplicates, bool review,
                           const std::atomic<bool>* keep_going) {
    ActionRequest request;
    request.selection = default_selection(result, duplicates, review);
    request.log_folder = result.folder;  // where every action writes its log, and an undo reads it
    request.keep_going = keep_going;
    return run_action(result, request);
}

bool contains(const PathList& list, const Path& path) {
    return std::find(list.begin(), list.end(), path) != list.end();
}

namespace {
std::atomic<std::int64_t> store_clock_ahead_ns{0};
}

std::int64_t store_clock() {
    return system_clock_ns() + store_clock_ahead_ns.load();
}

void let_files_settle() {
    // Calls add up: each one moves the clock on further from where the last left it.
    store_clock_ahead_ns += (RACY_SECONDS + 1) * 1'000'000'000;
}

void reset_store_clock() {
    store_clock_ahead_ns = 0;
}

}  // namespace pairwick::test
