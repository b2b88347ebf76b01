/*
 * Runs the registered tests and hands their result back as the exit status.
 */
#include <gtest/gtest.h>

#include "photo_tool_v16.h"
#include "private_folders.h"

int main(int argc, char** argv) {
    pairwick::test::keep_out_of_the_users_folders();
    pairwick::init_image_decoding(argv[0]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
