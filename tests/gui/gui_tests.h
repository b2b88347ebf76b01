/*
 * Hands each window test group to the runner as an owned plain QObject, so main needs no test
 * class's definition.
 */
#pragma once

#include <QObject>

#include <memory>

namespace pairwick::gui::test {

std::unique_ptr<QObject> make_window_test();
std::unique_ptr<QObject> make_scan_controller_test();
std::unique_ptr<QObject> make_result_actions_test();
std::unique_ptr<QObject> make_findings_test();
std::unique_ptr<QObject> make_review_library_test();
std::unique_ptr<QObject> make_language_test();

}  // namespace pairwick::gui::test
