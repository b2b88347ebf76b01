// Micro-benchmarks of the engine's hot paths: the two perceptual hashes, the whole fingerprint task
// on a 12-MP JPEG, the media digest and the matcher's worst case.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_images.h"
#include "perceptual_hash.h"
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

// A bucket in which no two files are within the threshold, while every pair passes the pixel and size
// filters: each file is compared with every keeper before it, n * (n - 1) / 2 comparisons in all.
struct MatcherInput {
    pairwick::PathList files;
    pairwick::FingerprintMap phashes;
    pairwick::FingerprintMap dhashes;
    pairwick::StatsMap stats;
};

MatcherInput all_different_bucket(int count) {
    MatcherInput input;
    std::mt19937_64 random(2024);
    for (int i = 0; i < count; ++i) {
        std::string path = "/photos/2023/IMG_" + std::to_string(10000 + i) + ".jpg";
        input.phashes.insert({path, pairwick::PerceptualHash{random()}});
        input.dhashes.insert({path, pairwick::PerceptualHash{random()}});
        const auto jitter = static_cast<std::int64_t>(random() % 1000);
        input.stats.insert({path, pairwick::FileStats{12'000'000 + jitter, 4'000'000 + jitter * 100, 1.7e9 + i}});
        input.files.push_back(std::move(path));
    }
    return input;
}

void BM_matcher_all_different(benchmark::State& state) {
    constexpr int THRESHOLD = 10;
    const MatcherInput input = all_different_bucket(static_cast<int>(state.range(0)));
    const pairwick::MatchOutcome check =
        pairwick::process(input.files, input.phashes, input.dhashes, input.stats, THRESHOLD);
    if (!check.strong_moves.empty() || !check.review_moves.empty()) {
        state.SkipWithError("the random hashes came out alike; the bucket is not the worst case");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            pairwick::process(input.files, input.phashes, input.dhashes, input.stats, THRESHOLD));
    }
    const auto n = static_cast<double>(state.range(0));
    state.counters["comparisons"] = n * (n - 1) / 2;
}
BENCHMARK(BM_matcher_all_different)->Arg(800)->Unit(benchmark::kMillisecond);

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
