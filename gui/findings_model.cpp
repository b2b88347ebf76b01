/*
 * Presents the findings to a Qt view as a tree of two levels, with groups on top, their files
 * beneath and the kept file first. Each request from the view is turned by place_of into a group
 * and file number, and the answer is read live from the scan result, the findings and the
 * thumbnail loader. The model holds these three by reference, so they must outlive it. Edits
 * change the findings themselves and then signal the view and choices_changed. Pictures not loaded
 * yet are requested while a placeholder stands in, and the loader's ready signal repaints their
 * rows.
 */
#include "findings_model.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QPainter>
#include <QSize>

#include <algorithm>
#include <cmath>

#include "gui_test_v5.h"
#include "thumbnail_loader.h"
#include "window_colours.h"

namespace pairwick::gui {

namespace {

// Group rows have internal id 0; a file row carries its group's number plus one.
constexpr quintptr GROUP_ROW = 0;

// "12.2 MP", "0.3 MP": a picture's size when its width and height are not at hand.
QString megapixels_text(std::int64_t pixels) {
    // 12,192,768 pixels divided by a million and rounded to one decimal give 12.2, written with
    // the decimal sign of the user's locale.
    return Texts::tr("%1 MP").arg(QLocale().toString(static_cast<double>(pixels) / 1e6, 'f', 1));
}

// Drawn twice by the constructor, once plain for a picture still loading and once with the cross,
// so that painting a row only hands out a finished image.
QImage placeholder(bool broken) {
    const int box = FindingsModel::THUMBNAIL_BOX;
    QImage image(box, box, QImage::Format_RGB888);
    image.fill(QColor(colours::PANEL));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(colours::BORDER), 1));
    // A one-pixel outline covers one pixel more than the width it is given, so box - 1 keeps the
    // right and bottom edges inside the image.
    painter.drawRect(0, 0, box - 1, box - 1);
    if (broken) {
        // A red cross: this file could not be read, and the row's tooltip says why.
        painter.setPen(QPen(QColor(colours::FAILURE), 3));
        painter.drawLine(14, 14, box - 14, box - 14);
        painter.drawLine(box - 14, 14, 14, box - 14);
    }
    return image;
}

}  // namespace

QString file_name_of(const Path& path) {
    return to_display_path(split_path(path).name);
}

QString folder_of(const Path& path) {
    return to_display_path(split_path(path).folder);
}

// Takes seconds since 1970, keeps fractions down to the millisecond and shows local time. The
// compare panel asks for the seconds too, so two files saved within the same minute can be seen to
// differ.
QString date_text(double seconds, bool with_seconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0))
        .toString(with_seconds ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The hash distance is used whenever there is one for the two files. Otherwise their two prints
// decide: if either print differs the files matched as other encodings, and if both are equal the
// content is the same.
QString distance_text(const ScanResult& result, const Path& file, const Path& kept) {
    if (const std::optional<HashDistance> distance = hash_distance(result, file, kept)) {
        return Texts::tr("p %1, d %2").arg(distance->p).arg(distance->d);
    }
    // Video and audio match by their digest, or, for the re-encoded-video search, by their frames.
    const auto first = result.scanned.find(file);
    const auto second = result.scanned.find(kept);
    if (first != nullptr && second != nullptr &&
        (first->print_first != second->print_first || first->print_second != second->print_second)) {
        return Texts::tr("other encoding");
    }
    return Texts::tr("same content");
}

FindingsModel::FindingsModel(const ScanResult& result, Findings& findings, ThumbnailLoader& loader,
                             QObject* parent)
    : QAbstractItemModel(parent),
      result_(result),
      findings_(findings),
      loader_(loader),
      loading_(placeholder(false)),
      unreadable_(placeholder(true)) {
    // order_ gives the group at each top row and row_of_group_ the row of each group, so the two
    // must stay inverse to each other. At the start, row and group number are equal. A negative
    // entry in row_of_group_ means the group has no row.
    order_.resize(findings_.groups.size());
    row_of_group_.resize(findings_.groups.size());
    for (std::size_t group = 0; group < findings_.groups.size(); ++group) {
        order_[group] = group;
        row_of_group_[group] = static_cast<int>(group);
        const PathList& files = findings_.groups[group].files;
        for (std::size_t file = 0; file < files.size(); ++file) {
            // Stores the file's number in its group, not its row, so the entry stays right when
            // another file becomes the keeper. One path may have several entries.
            rows_of_path_.emplace(files[file], std::make_pair(group, file));
        }
    }
    connect(&loader_, &ThumbnailLoader::ready, this, &FindingsModel::thumbnail_ready);
}

// Builds the index of a row, or an invalid one outside the tree. A file's index carries its
// group's number rather than the group's row: files of group 4 carry 5 wherever that group stands
// in the list.
QModelIndex FindingsModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= column_count) {
        return {};
    }
    if (!parent.isValid()) {
        return static_cast<std::size_t>(row) < order_.size() ? createIndex(row, column, GROUP_ROW) : QModelIndex();
    }
    // Only group rows have children, so a file row as parent gives nothing.
    if (parent.internalId() != GROUP_ROW || static_cast<std::size_t>(parent.row()) >= order_.size()) {
        return {};
    }
    const std::size_t group = group_at(parent.row());
    if (static_cast<std::size_t>(row) >= findings_.groups[group].files.size()) {
        return {};
    }
    return createIndex(row, column, static_cast<quintptr>(group) + 1);
}

QModelIndex FindingsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == GROUP_ROW) {
        return {};
    }
    // The way back from file to group: take one off the id and look up the group's present row.
    // Parents are in column 0, as Qt views expect.
    return createIndex(row_of_group_[child.internalId() - 1], 0, GROUP_ROW);
}

int FindingsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return static_cast<int>(order_.size());
    }
    // By Qt's convention only column 0 has children. Callers holding an index of another column
    // must first go to its sibling in column 0, as prefetch does.
    if (parent.internalId() != GROUP_ROW || parent.column() != 0 ||
        static_cast<std::size_t>(parent.row()) >= order_.size()) {
        return 0;
    }
    return static_cast<int>(findings_.groups[group_at(parent.row())].files.size());
}

int FindingsModel::columnCount(const QModelIndex& /*parent*/) const {
    return column_count;
}

// The one place where an index becomes group and file numbers. A group row gives a place without a
// file, so callers test place->file before using it.
std::optional<FindingsModel::Place> FindingsModel::place_of(const QModelIndex& index) const {
    // An index of another model would have its internal id misread as a group number, so it is
    // refused here.
    if (!index.isValid() || index.model() != this) {
        return std::nullopt;
    }
    if (index.internalId() == GROUP_ROW) {
        return Place{group_at(index.row()), std::nullopt};
    }
    const std::size_t group = index.internalId() - 1;
    return Place{group, file_at(group, index.row())};
}

// The file that stays is shown first; the others follow in their order in the group.
std::size_t FindingsModel::file_at(std::size_t group, int row) const {
    const std::size_t keeper = findings_.groups[group].keeper;
    if (row == 0) {
        return keeper;
    }
    const auto other = static_cast<std::size_t>(row - 1);
    return other < keeper ? other : other + 1;
}

// The inverse of file_at: with keeper 2, files 0 to 3 stand in rows 1, 2, 0 and 3. The two must
// change together, or repaints and edits would reach the wrong file.
int FindingsModel::row_of(std::size_t group, std::size_t file) const {
    const std::size_t keeper = findings_.groups[group].keeper;
    if (file == keeper) {
        return 0;
    }
    return static_cast<int>(file < keeper ? file + 1 : file);
}

// Finds where a file stands now, from numbers that do not change with the keeper. The index is
// invalid when the group has no row, so callers check it.
QModelIndex FindingsModel::index_of(std::size_t group, std::size_t file, int column) const {
    if (group >= row_of_group_.size() || row_of_group_[group] < 0) {
        return {};
    }
    return createIndex(row_of(group, file), column, static_cast<quintptr>(group) + 1);
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const {
    const std::optional<Place> place = place_of(index);
    if (!place) {
        return {};
    }
    // Every row is as tall as a thumbnail needs, so the view can take one height for all rows: the list
    // of a large scan then lays out without asking each row.
    if (role == Qt::SizeHintRole && index.column() == name_column) {
        return QSize(0, row_height());
    }
    if (!place->file) {
        return group_data(place->group, index.column(), role);
    }
    return file_data(place->group, *place->file, index.column(), role);
}

QVariant FindingsModel::group_data(std::size_t group, int column, int role) const {
    const FindingGroup& found = findings_.groups[group];
    // The name cell spans the row on screen, but a screen reader still visits the row's other cells:
    // each of them reads what the row is.
    const bool spoken = role == Qt::AccessibleTextRole;
    // Two requests pass this test: the display text of the name cell, and the spoken text of any
    // cell. The rest get nothing, except the bold font of the name cell.
    if ((column != name_column && !spoken) || (role != Qt::DisplayRole && !spoken)) {
        if (role == Qt::FontRole && column == name_column) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    const QString kept = file_name_of(found.files[found.keeper]);
    const auto chosen = static_cast<std::size_t>(std::count(found.move.begin(), found.move.end(), true));
    const QString what = found.kind == GroupKind::duplicates ? Texts::tr("Duplicates of %1: %2, %3")
                                                             : Texts::tr("Look-alikes of %1: %2, %3");
    // All three texts are filled in by one call, so a file name that itself contains %2 or %3 is
    // left as it is. Chained calls would replace the marks inside the name.
    return what.arg(
        kept, Texts::tr("%Ln files", nullptr, static_cast<std::int64_t>(found.files.size())),
        found.all_protected() ? Texts::tr("all protected, nothing moves") : Texts::tr("%1 to move").arg(chosen));
}

// Answers for one cell of a file row. The checks run from special to general and the first match
// returns, so their order is part of the result.
QVariant FindingsModel::file_data(std::size_t group, std::size_t file, int column, int role) const {
    const FindingGroup& found = findings_.groups[group];
    const Path& path = found.files[file];
    const Path& kept = found.files[found.keeper];
    const bool is_keeper = file == found.keeper;
    // moved_to and in_protected_folder may be shorter than the list of files; a file beyond their
    // end counts as not moved and not protected. move is read without such a check, so it needs an
    // entry for every file.
    const bool has_moved = found.moved_to.size() > file && !found.moved_to[file].empty();
    const bool in_protected = found.in_protected_folder.size() > file && found.in_protected_folder[file];
    const auto scanned = result_.scanned.find(path);
    const FileStats* stats = scanned == nullptr ? nullptr : &scanned->stats;

    // A cell with no check state gets no box, so the kept, protected and moved files show none.
    // flags tests the same three conditions and has to agree with this line.
    if (role == Qt::CheckStateRole && column == move_column && !is_keeper && !in_protected && !has_moved) {
        return found.move[file] ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::DecorationRole && column == name_column) {
        // Compact rows return before thumbnail_data, so scrolling through them requests no
        // pictures.
        return compact_ ? QVariant() : thumbnail_data(path);
    }
    // The first colour that fits wins: moved files are muted, then the kept file gets the accent,
    // and only then does protection colour the Move cell. A kept file in a protected folder
    // therefore has the accent.
    if (role == Qt::ForegroundRole && has_moved) {
        return QColor(colours::MUTED);
    }
    if (role == Qt::ToolTipRole && column == name_column) {
        const std::shared_ptr<const Thumbnail> thumbnail = loader_.find(path, thumbnail_pixels_);
        QString tip = to_display_path(path);
        if (thumbnail != nullptr && !thumbnail->error.empty()) {
            tip += Texts::tr("\nCannot show it: ") + to_display_text(thumbnail->error.c_str());
        }
        return tip;
    }
    if (role == Qt::ForegroundRole && is_keeper) {
        return QColor(colours::ACCENT);
    }
    if (role == Qt::AccessibleTextRole && column == distance_column && is_keeper) {
        return Texts::tr("no distance: the file kept");
    }
    // The display text of a copy that can be moved is empty, since its cell holds just the box.
    // The spoken text names the file and what happens to it.
    if (role == Qt::AccessibleTextRole && column == move_column) {
        if (has_moved) {
            return Texts::tr("%1 moved").arg(file_name_of(path));
        }
        if (is_keeper || in_protected) {
            return Texts::tr("%1 stays%2")
                .arg(file_name_of(path), in_protected ? Texts::tr(": protected") : QString());
        }
        return Texts::tr("Move %1").arg(file_name_of(path));
    }
    // Screen readers on this Qt do not hear a cell's "checkable" state, so an unticked copy would sound
    // like a plain cell: its description says it.
    if (role == Qt::AccessibleDescriptionRole && column == move_column && !has_moved && !is_keeper &&
        !in_protected) {
        return found.move[file] ? Texts::tr("ticked: moves with the action")
                                : Texts::tr("not ticked: stays where it is");
    }
    if (role == Qt::ForegroundRole && in_protected && column == move_column) {
        return QColor(colours::LINK);
    }
    // From here on, spoken and shown text are the same.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    switch (column) {
        case name_column:
            return file_name_of(path);
        case move_column:
            if (has_moved) {
                return Texts::tr("Moved");
            }
            if (in_protected) {
                return is_keeper ? Texts::tr("Kept, protected") : Texts::tr("Protected");
            }
            return is_keeper ? Texts::tr("Kept") : QString();
        case folder_column:
            // After a move, the row shows the folder where the file is now, while its name and the
            // other values still come from the original path.
            return folder_of(has_moved ? found.moved_to[file] : path);
        case dimensions_column: {
            // Looks only at what is already loaded. The request is made for the name cell or by
            // prefetch, and thumbnail_ready repaints this column as well.
            const std::shared_ptr<const Thumbnail> thumbnail = loader_.find(path, thumbnail_pixels_);
            if (thumbnail == nullptr) {
                // Compact rows load no picture; the scan's own pixel count says the size meanwhile.
                return compact_ && stats != nullptr && stats->pixels > 0 ? megapixels_text(stats->pixels)
                                                                         : QString();
            }
            if (!thumbnail->error.empty()) {
                return Texts::tr("cannot read");
            }
            return QStringLiteral("%1 \u00D7 %2").arg(thumbnail->width).arg(thumbnail->height);
        }
        case size_column:
            return stats == nullptr ? QString() : QString::fromStdString(format_size(stats->size));
        case date_column:
            return stats == nullptr ? QString() : date_text(stats->mod_date);
        case distance_column: {
            return is_keeper ? QString() : distance_text(result_, path, kept);
        }
        case reason_column:
            return reason_text(group, file);
        default:
            return {};
    }
}

QString FindingsModel::reason_text(std::size_t group, std::size_t file) const {
    return translated_reason(reason_of(result_, findings_.groups[group], file));
}

// Never waits for a picture: one not loaded yet is requested and the loading placeholder returned,
// and thumbnail_ready has the cell painted again later. A file that failed to load gets the
// crossed placeholder.
QVariant FindingsModel::thumbnail_data(const Path& path) const {
    const std::shared_ptr<const Thumbnail> thumbnail = loader_.find(path, thumbnail_pixels_);
    if (thumbnail == nullptr) {
        loader_.request(path, thumbnail_pixels_);
        return loading_;
    }
    if (!thumbnail->error.empty()) {
        return unreadable_;
    }
    QImage image = ThumbnailLoader::image_of(thumbnail);
    // The image has more pixels than the cell on a dense screen. The ratio makes Qt draw it at its
    // logical size, so it looks sharp instead of large.
    image.setDevicePixelRatio(pixel_ratio_);
    return image;
}

// Changes the size at which thumbnails are looked up and requested, for example when the window
// goes to a denser screen. A ratio below 1 counts as 1.
void FindingsModel::set_pixel_ratio(qreal ratio) {
    const qreal wanted = std::max<qreal>(ratio, 1.0);
    if (wanted == pixel_ratio_) {
        return;
    }
    pixel_ratio_ = wanted;
    // Rounded up so that the picture is never short of a pixel: a box of 50 at ratio 1.25 gives
    // 62.5 and so 63.
    thumbnail_pixels_ = static_cast<int>(std::ceil(THUMBNAIL_BOX * wanted));
    for (int group = 0; group < rowCount(); ++group) {
        const QModelIndex group_row = index(group, 0);
        if (const int rows = rowCount(group_row); rows > 0) {
            emit dataChanged(index(0, name_column, group_row), index(rows - 1, name_column, group_row));
        }
    }
}

// The view's way in when a box is clicked. Anything but Checked counts as unticked, and set_move
// decides whether the change is allowed.
bool FindingsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != move_column) {
        return false;
    }
    return set_move(index, value.toInt() == Qt::Checked);
}

Qt::ItemFlags FindingsModel::flags(const QModelIndex& index) const {
    const std::optional<Place> place = place_of(index);
    if (!place) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const FindingGroup& group = findings_.groups[place->group];
    if (!locked_ && place->file && index.column() == move_column && *place->file != group.keeper &&
        !(*place->file < group.in_protected_folder.size() && group.in_protected_folder[*place->file]) &&
        !(*place->file < group.moved_to.size() && !group.moved_to[*place->file].empty())) {
        // While the model is locked the boxes are still drawn, as file_data does not look at
        // locked_, but they cannot be clicked.
        flags |= Qt::ItemIsUserCheckable;
    }
    if (place->file) {
        flags |= Qt::ItemNeverHasChildren;
    }
    return flags;
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case name_column:
            return Texts::tr("Name");
        case move_column:
            return Texts::tr("Move");
        case folder_column:
            return Texts::tr("Folder");
        case dimensions_column:
            return Texts::tr("Width \u00D7 Height");
        case size_column:
            return Texts::tr("Size");
        case date_column:
            return Texts::tr("Date");
        case distance_column:
            return Texts::tr("Distance");
        case reason_column:
            return Texts::tr("Why not kept");
        default:
            return {};
    }
}

// Ticks from the box and from toggle_move both pass through here. The tests run in this order
// because each needs the one before it, and the last one makes the change itself. If it refuses,
// nothing is signalled.
bool FindingsModel::set_move(const QModelIndex& index, bool move) {
    const std::optional<Place> place = place_of(index);
    if (locked_ || !place || !place->file ||
        !pairwick::set_move(findings_.groups[place->group], *place->file, move)) {
        return false;
    }
    refresh_group(place->group);
    return true;
}

bool FindingsModel::toggle_move(const QModelIndex& index) {
    const std::optional<Place> place = place_of(index);
    if (!place || !place->file) {
        return false;
    }
    // Only reads the present tick; the lock and the refusals are left to set_move.
    return set_move(index, !findings_.groups[place->group].move[*place->file]);
}

bool FindingsModel::keep_instead(const QModelIndex& index) {
    const std::optional<Place> place = place_of(index);
    if (locked_ || !place || !place->file || *place->file == findings_.groups[place->group].keeper) {
        return false;
    }
    pairwick::keep_instead(findings_.groups[place->group], *place->file);
    // The files change rows when the keeper changes. In a group of three with keeper 0, choosing
    // file 2 turns the order 0, 1, 2 into 2, 0, 1. The number of rows stays the same, so
    // repainting the group is enough, but an index held from before may now mean another file.
    refresh_group(place->group);
    return true;
}

std::size_t FindingsModel::keep_by_rule(KeepRule rule, const Path& folder) {
    if (locked_) {
        return 0;
    }
    // Rows keep their number and only their contents change, so the view keeps what is expanded.
    emit layoutAboutToBeChanged();
    // The rule may change any group, so one pair of layout signals covers them all instead of a
    // repaint for each group.
    const std::size_t changed = pairwick::keep_by_rule(findings_, result_, rule, folder);
    emit layoutChanged();
    emit choices_changed();
    return changed;
}

// Counts over all groups, including any that have no row at the moment.
std::size_t FindingsModel::chosen_count() const {
    std::size_t chosen = 0;
    for (const FindingGroup& group : findings_.groups) {
        chosen += static_cast<std::size_t>(std::count(group.move.begin(), group.move.end(), true));
    }
    return chosen;
}

std::int64_t FindingsModel::chosen_bytes() const {
    std::int64_t bytes = 0;
    for (const FindingGroup& group : findings_.groups) {
        for (std::size_t file = 0; file < group.files.size(); ++file) {
            if (!group.move[file]) {
                // Adds up the same ticks that chosen_count counts. A ticked file without a scan
                // entry adds nothing to the sum.
                continue;
            }
            if (const auto scanned = result_.scanned.find(group.files[file]); scanned != nullptr) {
                bytes += scanned->stats.size;
            }
        }
    }
    return bytes;
}

void FindingsModel::set_compact(bool compact) {
    if (compact == compact_) {
        return;
    }
    // Rows keep their number; only their height changes.
    emit layoutAboutToBeChanged();
    compact_ = compact;
    emit layoutChanged();
}

// Notes files that have been moved, so that their rows lose the box and show the new folder.
// Unlike the user's edits, this does not look at locked_, so it also works while the choices are
// locked.
void FindingsModel::follow_moves(const std::vector<MovedFile>& moved) {
    emit layoutAboutToBeChanged();
    note_moved(findings_, moved);
    emit layoutChanged();
    emit choices_changed();
}

void FindingsModel::follow_put_back(const PathList& put_back) {
    emit layoutAboutToBeChanged();
    note_put_back(findings_, put_back);
    emit layoutChanged();
    emit choices_changed();
}

void FindingsModel::refresh_group(std::size_t group) {
    // A group without a row has nothing to repaint, but its ticks still count in the totals, so
    // the choice is announced all the same.
    if (row_of_group_[group] < 0) {
        emit choices_changed();
        return;
    }
    const QModelIndex group_row = index(row_of_group_[group], 0);
    // The group's own line is repainted too, because it names the kept file and says how many
    // files are to move.
    emit dataChanged(group_row, group_row);
    const int rows = rowCount(group_row);
    emit dataChanged(index(0, 0, group_row), index(rows - 1, column_count - 1, group_row));
    emit choices_changed();
}

// Requests pictures ahead of the view, starting at the given row. count is a number of files, and
// group rows are passed over without being counted: from a group with two files, a count of 3
// takes both and the first file of the next group. Collapsed groups are walked as well, since the
// view is not asked what is expanded.
void FindingsModel::prefetch(const QModelIndex& first, int count) {
    QModelIndex at = first;
    for (int taken = 0; at.isValid() && taken < count;) {
        if (const std::optional<Place> place = place_of(at); place && place->file) {
            const Path& path = findings_.groups[place->group].files[*place->file];
            if (loader_.find(path, thumbnail_pixels_) == nullptr) {
                loader_.request(path, thumbnail_pixels_);
            }
            ++taken;
        }
        // The next row in view order: a group's first file, the next file, or the next group.
        if (!at.parent().isValid() && rowCount(at.siblingAtColumn(0)) > 0) {
            at = index(0, 0, at.siblingAtColumn(0));
        } else if (at.parent().isValid() && at.row() + 1 < rowCount(at.parent())) {
            at = index(at.row() + 1, 0, at.parent());
        } else {
            const int group_row = at.parent().isValid() ? at.parent().row() : at.row();
            // After the last group this index is invalid, which ends the loop before count is
            // reached.
            at = index(group_row + 1, 0);
        }
    }
}

void FindingsModel::thumbnail_ready(const QByteArray& path, int box) {
    // The loader also makes the compare's large pictures, and a picture requested before a change
    // of pixel ratio may still arrive. Neither is the size the rows show.
    if (box != thumbnail_pixels_) {
        return;
    }
    // The same file may be listed in more than one place, so every entry for the path is
    // repainted.
    const auto [begin, end] = rows_of_path_.equal_range(path.toStdString());
    for (auto at = begin; at != end; ++at) {
        const QModelIndex first = index_of(at->second.first, at->second.second, name_column);
        if (!first.isValid()) {
            continue;
        }
        // The range runs from the name to the dimensions, because both the picture and the width
        // and height come from the thumbnail.
        emit dataChanged(first, first.siblingAtColumn(dimensions_column));
    }
}

}  // namespace pairwick::gui
