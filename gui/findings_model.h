// The findings as a tree for the list of the findings window: a row per group, under it a row per
// file, the file that stays first. The model reads and changes the window's Findings, the one record
// of the user's choice that the actions act on.
#pragma once

#include <QAbstractItemModel>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick::gui {

class ThumbnailLoader;

// How the findings show a file: its name alone, its folder ("." for a bare name), its date, and its
// distance to the file kept ("p 2, d 0"; "same content" for video and audio).
QString file_name_of(const Path& path);
QString folder_of(const Path& path);
QString date_text(double seconds, bool with_seconds = false);
QString distance_text(const ScanResult& result, const Path& file, const Path& kept);

class FindingsModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column {
        name_column,
        move_column,
        folder_column,
        dimensions_column,
        size_column,
        date_column,
        distance_column,
        reason_column,
        column_count
    };
    // The size of the pictures in the list, and of the compact list's, which shows three times the rows.
    static constexpr int THUMBNAIL_BOX = 48;
    static constexpr int ROW_HEIGHT = THUMBNAIL_BOX + 4;
    static constexpr int COMPACT_ROW_HEIGHT = 18;

    // The order of the groups in the list.
    enum class Order { scan, folder, space_freed, distance };
    // Which groups the list shows.
    enum class Show { all, duplicates, review, protected_groups };

    FindingsModel(const ScanResult& result, Findings& findings, ThumbnailLoader& loader,
                  QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Where a row stands in the findings: the group, and for a file row the file's place in it.
    struct Place {
        std::size_t group = 0;
        std::optional<std::size_t> file;
    };
    std::optional<Place> place_of(const QModelIndex& index) const;
    // The row of files[file] of `group`.
    QModelIndex index_of(std::size_t group, std::size_t file, int column = name_column) const;

    const ScanResult& result() const { return result_; }
    const Findings& findings() const { return findings_; }

    // The user's choices; each refreshes the rows it changes. False when refused (the file that stays
    // cannot move, so a group never moves its last file).
    bool set_move(const QModelIndex& index, bool move);
    bool toggle_move(const QModelIndex& index);
    bool keep_instead(const QModelIndex& index);
    std::size_t keep_by_rule(KeepRule rule, const Path& folder = {});
    // While an action runs every choice is refused, so the rows do not change under it.
    void set_locked(bool locked) { locked_ = locked; }

    // Files chosen to move over all groups, shown or not, and the bytes they hold.
    std::size_t chosen_count() const;
    std::int64_t chosen_bytes() const;

    // Orders and filters the groups: `text` (any case) must occur in the path of one of a group's files.
    // The findings themselves are untouched; only the rows change.
    void arrange(Order order, Show show, const QString& text);
    // Groups shown, of all groups.
    int shown_groups() const { return static_cast<int>(order_.size()); }
    std::size_t group_count() const { return findings_.groups.size(); }

    // Short rows with small pictures, so that many groups fit the screen.
    void set_compact(bool compact);
    bool compact() const { return compact_; }
    int row_height() const { return compact_ ? COMPACT_ROW_HEIGHT : ROW_HEIGHT; }

    // The files an action moved, or an undo put back: their rows say so and the counts follow.
    void follow_moves(const std::vector<MovedFile>& moved);
    void follow_put_back(const PathList& put_back);

    // Asks for the thumbnails of the file rows from `first` on, `count` of them in view order, so that
    // the rows just beyond the screen are ready when they scroll in.
    void prefetch(const QModelIndex& first, int count);
    // The device pixels per logical pixel of the screen the list shows on (2 at scale 2).
    void set_pixel_ratio(qreal ratio);

signals:
    void choices_changed();

private:
    std::size_t group_at(int row) const { return order_[static_cast<std::size_t>(row)]; }
    void reorder(std::vector<std::size_t> order);
    std::size_t file_at(std::size_t group, int row) const;
    int row_of(std::size_t group, std::size_t file) const;
    QVariant file_data(std::size_t group, std::size_t file, int column, int role) const;
    QVariant group_data(std::size_t group, int column, int role) const;
    QVariant thumbnail_data(const Path& path) const;
    QString reason_text(std::size_t group, std::size_t file) const;
    void refresh_group(std::size_t group);
    void thumbnail_ready(const QByteArray& path, int box);

    const ScanResult& result_;
    Findings& findings_;
    ThumbnailLoader& loader_;
    // Every row a path shows in, for refreshing it when its thumbnail arrives.
    std::unordered_multimap<Path, std::pair<std::size_t, std::size_t>> rows_of_path_;
    // The groups shown, in their order, and each group's row (-1 when it is not shown).
    std::vector<std::size_t> order_;
    std::vector<int> row_of_group_;
    // What the groups shown were chosen by: the same again only reorders the rows.
    Show shown_by_ = Show::all;
    std::string filtered_by_;
    bool compact_ = false;
    bool locked_ = false;
    QImage loading_;
    QImage unreadable_;
    // The screen's device pixels per logical pixel: thumbnails are decoded at THUMBNAIL_BOX times this,
    // so that they are sharp on a screen at scale 2.
    qreal pixel_ratio_ = 1.0;
    int thumbnail_pixels_ = THUMBNAIL_BOX;
};

}  // namespace pairwick::gui
