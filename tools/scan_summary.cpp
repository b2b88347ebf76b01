#include "scan_summary.h"

namespace pairwick::scan_tool {

namespace {

void print_inventory(std::ostream& out, const ScanResult& result) {
    const Inventory& inventory = result.inventory;
    out << "Files found: " << result.true_total << "\n"
        << "  Images: " << inventory.images.size() << "\n"
        << "  Videos: " << inventory.videos.size() << "\n"
        << "  Audio: " << inventory.audio.size() << "\n"
        << "  Others: " << inventory.others.size() << "\n";
}

}  // namespace

void print_summary(std::ostream& out, const ScanResult& result) {
    out << "\n";
    if (result.empty) {
        out << "No files found to scan\n";
        print_inventory(out, result);
        out << "Errors: " << result.errors.size() << "\n";
        return;
    }
    // The aborted shape holds nothing worth counting; the caller reports the stop.
    if (!result.recoverable_size) {
        return;
    }
    print_inventory(out, result);
    out << "Duplicates: " << result.duplicates.size() << "\n"
        << "Review pairs: " << result.review.size() << "\n"
        << "Errors: " << result.errors.size() << "\n"
        << "Recoverable size: " << *result.recoverable_size << "\n"
        << "Duration: " << result.duration << " s\n";
    if (result.skipped_log) {
        out << "Skipped files log: " << *result.skipped_log << "\n";
    }
}

}  // namespace pairwick::scan_tool
