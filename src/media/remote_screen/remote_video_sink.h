#pragma once
// Where a remote-screen session's decoded pictures go: the latest frame as an
// image, the frame count and the video's size. The receive view draws from
// it; tests count its frames. Frames arrive on a streaming thread; the
// size and first-frame notifications reach the UI thread as signals.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace quorvel {

class RemoteVideoSink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through Media.remoteVideo")
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY videoSizeChanged)
    // Width / height of the video; 0 before the first frame.
    Q_PROPERTY(qreal aspectRatio READ aspectRatioOrZero NOTIFY videoSizeChanged)

public:
    explicit RemoteVideoSink(QObject *parent = nullptr);

    // A decoded frame in 32-bit RGB (any thread). The image is copied.
    void pushFrame(const uchar *data, int width, int height, int stride);

    int frameCount() const { return m_frames; }
    QSize videoSize() const;
    bool hasVideo() const { return m_frames > 0; }
    // None until the first frame.
    std::optional<double> aspectRatio() const;
    qreal aspectRatioOrZero() const { return aspectRatio().value_or(0.0); }
    QImage latestFrame() const;
    // Forgets the last session's pictures (UI thread).
    void reset();

Q_SIGNALS:
    // The first frame, and each change of size (UI thread).
    void videoSizeChanged(QSize size);
    // A new frame is ready; at most one is pending at a time (UI thread).
    void frameReady();

private:
    mutable std::mutex m_lock;
    QImage m_latest;
    QSize m_size;
    std::atomic<int> m_frames{0};
    std::atomic<bool> m_framePending{false};
    std::atomic<unsigned> m_generation{0};
};

} // namespace quorvel
