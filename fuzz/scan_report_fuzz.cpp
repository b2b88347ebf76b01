// The JSON report with arbitrary bytes in every path and error line: it must always be valid JSON, and
// every text must come back from it byte for byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "scan_report.h"

namespace {

using pairwick::Path;
using pairwick::PathList;

PathList take_paths(FuzzedDataProvider& input) {
    PathList paths(input.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (Path& path : paths) {
        path = input.ConsumeRandomLengthString(64);
    }
    return paths;
}

void expect_same(const nlohmann::json& list, const PathList& paths) {
    if (list.size() != paths.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (pairwick::scan_tool::text_from_json(list[i]) != paths[i]) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    pairwick::ScanResult result;
    result.duplicates = take_paths(input);
    result.inventory.images = take_paths(input);
    result.errors = take_paths(input);
    const Path master = input.ConsumeRandomLengthString(64);
    result.dup_groups[master] = {master, take_paths(input)};
    result.review = {{input.ConsumeRandomLengthString(64), input.ConsumeRandomLengthString(64)}};
    result.dup_folder = input.ConsumeRandomLengthString(64);
    result.skipped_log = input.ConsumeRemainingBytesAsString();

    // Parsing throws on anything that is not strict JSON with valid UTF-8.
    const nlohmann::json report = nlohmann::json::parse(pairwick::scan_tool::scan_report_text(result));

    expect_same(report["duplicates"], result.duplicates);
    expect_same(report["inventory"]["images"], result.inventory.images);
    expect_same(report["errors"], result.errors);
    expect_same(report["dup_groups"][0]["moved"], result.dup_groups[master].moved);
    expect_same(report["review"][0], {result.review[0].first, result.review[0].second});
    expect_same({report["dup_groups"][0]["master"], report["dup_folder"], report["skipped_log"]},
                {master, result.dup_folder, *result.skipped_log});
    return 0;
}
