// Pictures for the findings window, made by the engine on threads of their own so that scrolling
// never waits for a decode.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "photo_tool_v16.h"

namespace pairwick::gui {

class ThumbnailLoader : public QObject {
    Q_OBJECT

public:
    // Requests not yet started beyond this many are dropped oldest first: after a fast scroll only the
    // rows now on screen are worth decoding.
    static constexpr std::size_t MAX_WAITING = 256;

    ThumbnailLoader(std::size_t cache_bytes, QObject* parent = nullptr);
    // Drops what waits and waits for the decodes under way.
    ~ThumbnailLoader() override;
    ThumbnailLoader(const ThumbnailLoader&) = delete;
    ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

    // The picture of `path` made for `box` when it is ready; nothing otherwise.
    std::shared_ptr<const Thumbnail> find(const Path& path, int box);
    // Requests for `box` are made with make_frame_grid: a video there shows all its compared frames.
    void set_frame_grid_box(int box) { frame_grid_box_ = box; }
    // Asks for it; `ready` follows on the GUI thread once it is made. The newest request goes first.
    void request(const Path& path, int box);
    // Pixels held in the cache.
    std::size_t cached_bytes() const { return cache_.bytes(); }
    // Waits until nothing is waiting or being made (for tests and benchmarks).
    void wait_until_idle();

    // Called on the thread that makes each picture, just before it is made; tests watch it.
    std::function<void(const Path& path)> on_making;

    // A QImage over the thumbnail's pixels, sharing them (no copy); a null image for an error.
    static QImage image_of(const std::shared_ptr<const Thumbnail>& thumbnail);

signals:
    void ready(const QByteArray& path, int box);

private:
    using Request = std::pair<Path, int>;
    void work();

    ThumbnailCache cache_;
    QThreadPool pool_;
    std::mutex mutex_;
    std::deque<Request> waiting_;  // newest at the front
    std::set<Request> queued_;     // waiting or being made
    int workers_ = 0;
    bool stopping_ = false;
    int frame_grid_box_ = 0;
};

}  // namespace pairwick::gui
