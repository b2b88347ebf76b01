// Ordering and filtering the findings list: thousands of groups, narrowed to what the user looks for.
#include <QFile>

#include <algorithm>
#include <numeric>
#include <string_view>

#include "findings_model.h"

namespace pairwick::gui {

namespace {

// The bytes the group's chosen files would free.
std::int64_t space_freed(const ScanResult& result, const FindingGroup& group) {
    std::int64_t bytes = 0;
    for (std::size_t file = 0; file < group.files.size(); ++file) {
        if (group.move[file]) {
            if (const auto scanned = result.scanned.find(group.files[file]); scanned != nullptr) {
                bytes += scanned->stats.size;
            }
        }
    }
    return bytes;
}

// The farthest any file of the group lies from the file kept, pHash bits first; 0 for video and audio.
int farthest(const ScanResult& result, const FindingGroup& group) {
    int far = 0;
    const Path& kept = group.files[group.keeper];
    for (std::size_t file = 0; file < group.files.size(); ++file) {
        if (file != group.keeper) {
            if (const std::optional<HashDistance> distance = hash_distance(result, group.files[file], kept)) {
                far = std::max(far, distance->p * 65 + distance->d);
            }
        }
    }
    return far;
}

bool shown_by(const FindingGroup& group, FindingsModel::Show show) {
    switch (show) {
        case FindingsModel::Show::all:
            return true;
        case FindingsModel::Show::duplicates:
            return group.kind == GroupKind::duplicates;
        case FindingsModel::Show::review:
            return group.kind == GroupKind::review;
        case FindingsModel::Show::protected_groups:
            return std::find(group.in_protected_folder.begin(), group.in_protected_folder.end(), true) !=
                   group.in_protected_folder.end();
    }
    return true;
}

// Paths are bytes: ASCII letters match in either case, other characters as typed.
bool path_holds(const Path& path, const std::string& lower_text) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(path.begin(), path.end(), lower_text.begin(), lower_text.end(),
                       [&lower](char a, char b) { return lower(a) == b; }) != path.end();
}

}  // namespace

void FindingsModel::arrange(Order order, Show show, const QString& text) {
    const std::string needle = QFile::encodeName(text.trimmed().toLower()).toStdString();
    std::vector<std::size_t> shown;
    shown.reserve(findings_.groups.size());
    for (std::size_t group = 0; group < findings_.groups.size(); ++group) {
        const FindingGroup& found = findings_.groups[group];
        if (!shown_by(found, show)) {
            continue;
        }
        if (!needle.empty() && std::none_of(found.files.begin(), found.files.end(),
                                            [&needle](const Path& path) { return path_holds(path, needle); })) {
            continue;
        }
        shown.push_back(group);
    }
    // Each key once a group, not once a comparison.
    const auto by_key = [&shown](auto key_of) {
        std::vector<decltype(key_of(std::size_t{}))> keys(shown.size());
        std::vector<std::size_t> places(shown.size());
        std::iota(places.begin(), places.end(), std::size_t{0});
        for (std::size_t at = 0; at < shown.size(); ++at) {
            keys[at] = key_of(shown[at]);
        }
        std::stable_sort(places.begin(), places.end(),
                         [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<std::size_t> sorted(shown.size());
        for (std::size_t at = 0; at < places.size(); ++at) {
            sorted[at] = shown[places[at]];
        }
        shown = std::move(sorted);
    };
    switch (order) {
        case Order::scan:
            break;
        case Order::folder:
            // Views into the kept paths, which outlive the sort: no path is copied.
            by_key([this](std::size_t group) {
                const FindingGroup& found = findings_.groups[group];
                const std::string_view kept = found.files[found.keeper];
                const std::size_t slash = kept.rfind('/');
                return std::make_pair(kept.substr(0, slash == std::string_view::npos ? 0 : slash), kept);
            });
            break;
        case Order::space_freed:
            by_key([this](std::size_t group) { return -space_freed(result_, findings_.groups[group]); });
            break;
        case Order::distance:
            by_key([this](std::size_t group) { return -farthest(result_, findings_.groups[group]); });
            break;
    }
    const bool same_groups = show == shown_by_ && needle == filtered_by_;
    shown_by_ = show;
    filtered_by_ = needle;
    if (same_groups) {
        reorder(std::move(shown));
        return;
    }
    // Other groups: the rows are made afresh.
    beginResetModel();
    order_ = std::move(shown);
    std::fill(row_of_group_.begin(), row_of_group_.end(), -1);
    for (std::size_t row = 0; row < order_.size(); ++row) {
        row_of_group_[order_[row]] = static_cast<int>(row);
    }
    endResetModel();
}

// The same groups in another order. A file row's index does not depend on its group's row, so only
// the group rows the view holds on to (those it keeps open and spanning) move; the view keeps them.
void FindingsModel::reorder(std::vector<std::size_t> order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList held = persistentIndexList();
    std::vector<std::size_t> held_groups(static_cast<std::size_t>(held.size()));
    for (qsizetype at = 0; at < held.size(); ++at) {
        if (held[at].internalId() == 0) {
            held_groups[static_cast<std::size_t>(at)] = group_at(held[at].row());
        }
    }
    order_ = std::move(order);
    for (std::size_t row = 0; row < order_.size(); ++row) {
        row_of_group_[order_[row]] = static_cast<int>(row);
    }
    QModelIndexList moved_to;
    moved_to.reserve(held.size());
    for (qsizetype at = 0; at < held.size(); ++at) {
        const QModelIndex& index = held[at];
        moved_to.push_back(index.internalId() == 0
                               ? createIndex(row_of_group_[held_groups[static_cast<std::size_t>(at)]],
                                             index.column(), quintptr{0})
                               : index);
    }
    changePersistentIndexList(held, moved_to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace pairwick::gui
