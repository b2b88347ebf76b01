/*
 * Runs a table of byte counts through format_size: plain bytes below 1024, then KB, MB and GB in
 * steps of 1024 with one decimal.
 */
#include <cstdint>
#include <string>

#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

TEST(FormatSizeTest, UnitsAndRounding) {
    struct Case {
        std::int64_t bytes;
        std::string text;
    };
    // The unit is chosen before rounding: 1048575 / 1024 is 1023.999, so it reads "1024.0 KB", not
    // "1.0 MB".
    const Case cases[] = {
        {0, "0 Bytes"},         {512, "512 Bytes"},     {1023, "1023 Bytes"},
        {1024, "1.0 KB"},       {1280, "1.2 KB"},  // 1.25 exactly: ties go to the even digit, as printf rounds
        {1536, "1.5 KB"},       {3072, "3.0 KB"},       {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},    {2097152, "2.0 MB"},    {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"}, {5368709120, "5.0 GB"}, {1099511627776, "1024.0 GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace pairwick::test
