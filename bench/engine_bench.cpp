// Micro-benchmarks of the engine's hot paths: the two perceptual hashes, the whole fingerprint task
// on a 12-MP JPEG, the media digest and the matcher's worst case, with its index and without.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_images.h"
#include "fingerprints/fingerprint.h"
#include "fingerprints/perceptual_hash.h"
#include "matching/hamming_index.h"
#include "matching/match_pass.h"
#include "photo_tool_v16.h"

namespace {

using pairwick::bench::ScratchFolder;

// Made on first use and removed when main returns, so a filtered run makes only what it needs.
ScratchFolder& scratch() {
    static ScratchFolder folder;
    return folder;
}

// The size the decoder hands the hashes for a 4:3 photograph.
pairwick::GrayImage hash_input() {
    pairwick::GrayImage image{256, 192, {}};
    image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    std::mt19937 noise(7);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double wave = 100.0 * std::sin(x / 23.0) * std::cos(y / 31.0);
            image.pixels.push_back(static_cast<float>(127.0 + wave + static_cast<double>(noise() % 16)));
        }
    }
    return image;
}

void BM_phash_and_dhash(benchmark::State& state) {
    const pairwick::GrayImage image = hash_input();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pairwick::phash(image));
        benchmark::DoNotOptimize(pairwick::dhash(image));
    }
}
BENCHMARK(BM_phash_and_dhash);

// The JPEG decoder's shrink of a 12-MP photograph decoded at 2/8 scale down to the hash box.
void BM_area_resize_decoded_jpeg(benchmark::State& state) {
    std::vector<std::uint8_t> decoded(1000 * 750);
    std::mt19937 noise(7);
    for (std::uint8_t& pixel : decoded) {
        pixel = static_cast<std::uint8_t>(noise());
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pairwick::area_resize(decoded.data(), 1000, 750, 256, 192));
    }
}
BENCHMARK(BM_area_resize_decoded_jpeg)->Unit(benchmark::kMicrosecond);

void BM_fingerprint_12mp_jpeg(benchmark::State& state) {
    static const std::string file = [] {
        std::string path = scratch().file("photo-12mp.jpg");
        pairwick::bench::write_photo_like_jpeg(path, 4000, 3000, 90);
        return path;
    }();
    for (auto _ : state) {
        std::optional<pairwick::FingerprintRecord> record = pairwick::process_single_file_threaded(file);
        if (!record || record->res_type != pairwick::RecordType::image) {
            state.SkipWithError("the fingerprint task failed on the test JPEG");
            break;
        }
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_fingerprint_12mp_jpeg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_md5_of_10_mib(benchmark::State& state) {
    static const std::string file = [] {
        std::string path = scratch().file("random-10mib.bin");
        std::vector<std::uint64_t> words(pairwick::MEDIA_DIGEST_BYTES / sizeof(std::uint64_t));
        std::mt19937_64 random(11);
        for (std::uint64_t& word : words) {
            word = random();
        }
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 8));
        return path;
    }();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pairwick::get_file_hash(file));
    }
    state.SetBytesProcessed(state.iterations() * pairwick::MEDIA_DIGEST_BYTES);
}
BENCHMARK(BM_md5_of_10_mib)->Unit(benchmark::kMillisecond);

// A bucket in which no two files come within the threshold, while every pair passes the pixel and
// size filters: the plain walk compares each file with every keeper before it, n * (n - 1) / 2
// comparisons in all. Random 64-bit hashes alone would leave a few dozen near pairs among 100,000, so
// a hash that comes within the threshold of an earlier one (pHash to pHash or dHash to dHash) is drawn
// again.
constexpr int MATCHER_THRESHOLD = 10;

struct MatcherInput {
    pairwick::PathList files;
    pairwick::FingerprintMap phashes;
    pairwick::FingerprintMap dhashes;
    pairwick::StatsMap stats;
    std::vector<pairwick::PackedPrint> prints;
    std::vector<pairwick::FileStats> stat_list;
    std::vector<pairwick::FileId> numbers;
};

// `count` random hashes, none within the threshold of another: a draw that comes near an earlier
// hash is dropped. About one draw in two thousand is, among 100,000.
std::vector<std::uint64_t> far_apart_hashes(std::mt19937_64& random, int count) {
    std::vector<std::uint64_t> draws(static_cast<std::size_t>(count + count / 100 + 64));
    for (std::uint64_t& draw : draws) {
        draw = random();
    }
    pairwick::HammingIndex kept_index = pairwick::make_hamming_index(draws, MATCHER_THRESHOLD);
    std::vector<std::uint64_t> kept;
    std::vector<std::uint32_t> near;
    for (std::uint64_t draw : draws) {
        near.clear();
        pairwick::hamming_find(kept_index, draw, near);
        if (near.empty() && kept.size() < static_cast<std::size_t>(count)) {
            pairwick::hamming_insert(kept_index, draw, static_cast<std::uint32_t>(kept.size()));
            kept.push_back(draw);
        }
    }
    if (kept.size() < static_cast<std::size_t>(count)) {
        throw std::runtime_error("too many random hashes came out alike");
    }
    return kept;
}

MatcherInput all_different_bucket(int count) {
    MatcherInput input;
    std::mt19937_64 random(2024);
    const std::vector<std::uint64_t> phashes = far_apart_hashes(random, count);
    const std::vector<std::uint64_t> dhashes = far_apart_hashes(random, count);
    for (int i = 0; i < count; ++i) {
        std::string path = "/photos/2023/IMG_" + std::to_string(100000 + i) + ".jpg";
        const auto at = static_cast<std::size_t>(i);
        const auto jitter = static_cast<std::int64_t>(random() % 1000);
        const pairwick::FileStats stats{12'000'000 + jitter, 4'000'000 + jitter * 100, 1.7e9 + i};
        input.phashes.insert({path, pairwick::PerceptualHash{phashes[at]}});
        input.dhashes.insert({path, pairwick::PerceptualHash{dhashes[at]}});
        input.stats.insert({path, stats});
        input.prints.push_back({phashes[at], dhashes[at], false});
        input.stat_list.push_back(stats);
        input.numbers.push_back(static_cast<pairwick::FileId>(i));
        input.files.push_back(std::move(path));
    }
    return input;
}

const MatcherInput& matcher_input(int count) {
    static std::map<int, MatcherInput> inputs;
    auto found = inputs.find(count);
    if (found == inputs.end()) {
        found = inputs.emplace(count, all_different_bucket(count)).first;
    }
    return found->second;
}

// `process` as the scan driver calls it, paths in and out: the index for the near step.
void BM_matcher_all_different(benchmark::State& state) {
    const MatcherInput& input = matcher_input(static_cast<int>(state.range(0)));
    const pairwick::MatchOutcome check =
        pairwick::process(input.files, input.phashes, input.dhashes, input.stats, MATCHER_THRESHOLD);
    if (!check.strong_moves.empty() || !check.review_moves.empty()) {
        state.SkipWithError("the bucket is not all different");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            pairwick::process(input.files, input.phashes, input.dhashes, input.stats, MATCHER_THRESHOLD));
    }
}
BENCHMARK(BM_matcher_all_different)->Arg(800)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The same bucket with the near step walking every slot, as the rules read: the index's reference.
void BM_matcher_every_slot(benchmark::State& state) {
    const MatcherInput& input = matcher_input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(pairwick::match_bucket(input.numbers, input.prints, input.stat_list,
                                                        {MATCHER_THRESHOLD}, {},
                                                        pairwick::NearSearch::every_slot));
    }
    const auto n = static_cast<double>(state.range(0));
    state.counters["comparisons"] = n * (n - 1) / 2;
}
BENCHMARK(BM_matcher_every_slot)->Arg(800)->Unit(benchmark::kMillisecond);
// Tens of seconds a pass: once is enough.
BENCHMARK(BM_matcher_every_slot)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    pairwick::init_image_decoding(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
