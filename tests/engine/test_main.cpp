/*
 * Sets up image decoding once, before GoogleTest runs any test.
 */
#include <gtest/gtest.h>

#include "photo_tool_v16.h"

int main(int argc, char** argv) {
    pairwick::init_image_decoding(argv[0]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
