/*
 * Hands the command line to run_application and returns its exit code.
 */
#include "gui_test_v5.h"

int main(int argc, char** argv) {
    return pairwick::gui::run_application(argc, argv);
}
