#include "thumbnail_loader.h"

#include <QMetaObject>

#include <algorithm>

namespace pairwick::gui {

ThumbnailLoader::ThumbnailLoader(std::size_t cache_bytes, QObject* parent) : QObject(parent), cache_(cache_bytes) {
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    pool_.waitForDone();
}

std::shared_ptr<const Thumbnail> ThumbnailLoader::find(const Path& path, int box) {
    return cache_.find(path, box);
}

void ThumbnailLoader::request(const Path& path, int box) {
    std::lock_guard lock(mutex_);
    Request wanted{path, box};
    if (stopping_ || queued_.count(wanted) != 0) {
        return;
    }
    queued_.insert(wanted);
    waiting_.push_front(std::move(wanted));
    if (waiting_.size() > MAX_WAITING) {
        queued_.erase(waiting_.back());
        waiting_.pop_back();
    }
    if (workers_ < pool_.maxThreadCount()) {
        ++workers_;
        pool_.start([this] { work(); });
    }
}

void ThumbnailLoader::work() {
    for (;;) {
        Request next;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty() || stopping_) {
                --workers_;
                return;
            }
            next = std::move(waiting_.front());
            waiting_.pop_front();
        }
        if (on_making) {
            on_making(next.first);
        }
        auto made = std::make_shared<const Thumbnail>(next.second == frame_grid_box_
                                                          ? make_frame_grid(next.first, next.second)
                                                          : make_thumbnail(next.first, next.second));
        cache_.put(next.first, next.second, made);
        {
            std::lock_guard lock(mutex_);
            queued_.erase(next);
        }
        // A failure is kept too, so the row shows its error instead of asking again while on screen. One
        // larger than the whole cache is not kept: it is handed over with the signal's path only, and
        // whoever shows it asks find() again, so it must fit; the compare view's box keeps that true.
        QMetaObject::invokeMethod(
            this,
            [this, path = QByteArray::fromStdString(next.first), box = next.second] { emit ready(path, box); },
            Qt::QueuedConnection);
    }
}

void ThumbnailLoader::wait_until_idle() {
    pool_.waitForDone();
}

QImage ThumbnailLoader::image_of(const std::shared_ptr<const Thumbnail>& thumbnail) {
    if (thumbnail == nullptr || thumbnail->image.rgb.empty()) {
        return {};
    }
    const ColourImage& image = thumbnail->image;
    // The image keeps the thumbnail alive for as long as any copy of it lives.
    auto* keep = new std::shared_ptr<const Thumbnail>(thumbnail);
    return QImage(
        image.rgb.data(), image.width, image.height, static_cast<qsizetype>(image.width) * 3,
        QImage::Format_RGB888, [](void* held) { delete static_cast<std::shared_ptr<const Thumbnail>*>(held); },
        keep);
}

}  // namespace pairwick::gui
