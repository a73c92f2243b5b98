/*
 * Keeps the newest decoded picture and tells the UI about it. pushFrame() copies each frame on the
 * caller's thread, stores it under m_lock and queues the signals to the sink's own thread; the
 * getters read the picture and size under the same lock. reset() empties the sink between sessions
 * and raises m_generation, which silences size notices still queued from before.
 */
#include "media/remote_screen/remote_video_sink.h"

#include <QMetaObject>
#include <QPointer>

namespace quorvel {

RemoteVideoSink::RemoteVideoSink(QObject *parent) : QObject(parent) {}

void RemoteVideoSink::pushFrame(const uchar *data, int width, int height, int stride)
{
    if (!data || width <= 0 || height <= 0)
        return;
    // The QImage built on data only borrows the caller's buffer, so copy() is what lets the
    // picture outlive this call. It runs before the lock is taken, so readers do not wait for it.
    QImage copy = QImage(data, width, height, stride, QImage::Format_RGB32).copy();
    bool resized = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_latest = std::move(copy);
        resized = m_size != QSize(width, height);
        m_size = QSize(width, height);
    }
    ++m_frames;
    const unsigned generation = m_generation;
    QPointer<RemoteVideoSink> self(this);
    if (resized) {
        QMetaObject::invokeMethod(
            this,
            [self, generation, size = QSize(width, height)] {
                if (self && self->m_generation == generation)
                    Q_EMIT self->videoSizeChanged(size);
            },
            Qt::QueuedConnection);
    }
    // Three frames pushed before the UI thread runs give one frameReady(). The flag is cleared
    // before the signal goes out, so a frame arriving during the slots queues another.
    if (!m_framePending.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                self->m_framePending = false;
                Q_EMIT self->frameReady();
            },
            Qt::QueuedConnection);
    }
}

QSize RemoteVideoSink::videoSize() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_size;
}

std::optional<double> RemoteVideoSink::aspectRatio() const
{
    const QSize size = videoSize();
    if (size.isEmpty())
        return std::nullopt;
    return double(size.width()) / double(size.height());
}

QImage RemoteVideoSink::latestFrame() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_latest;
}

void RemoteVideoSink::reset()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_latest = QImage();
        m_size = QSize();
    }
    m_frames = 0;
    ++m_generation;
    Q_EMIT videoSizeChanged(QSize());
}

} // namespace quorvel
