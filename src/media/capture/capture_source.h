#pragma once
// What the media session needs of a capture source.
//
// A source builds the GStreamer elements that produce raw frames (and, when it
// carries sound, raw audio); the session owns everything downstream: scaling,
// conversion, the caps that set the sent size and frame rate, and the
// encoders. A quality change never asks the source to rebuild: the session
// puts new caps on its own capsfilter and the source renegotiates, so a source
// must accept any frame rate and let the session scale.
//
// Contract of createVideoSource():
//   - returns a new floating GstElement (usually a GstBin with a ghost pad
//     named "src") whose source pad produces video/x-raw in any format;
//   - the element is live (timestamps from the pipeline clock) and accepts the
//     frame rate fixed by downstream caps (ximagesrc and videotestsrc do);
//   - the session adds it to its pipeline, so the pipeline owns it afterwards;
//   - on failure it returns nullptr and describes why in *error.
// createAudioSource() follows the same rules for audio/x-raw and is only called
// when hasAudio() is true.
//
// Sources are created and used on the Qt main thread. A source that detects a
// failure while capturing (window closed, display lost) calls the error handler
// from any thread; the session queues it to the main thread itself.

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

typedef struct _GstElement GstElement;

namespace quorvel {

// Tells the session, once per captured frame and on the capture's streaming
// thread right after the frame was grabbed, whether what is captured may
// have changed since the previous call. "false" must be certain: the frame
// captured between the previous call and this one is then taken to equal the
// one captured before it, without looking at its bytes. "true" may be wrong
// (the bytes are compared then). The first call answers true.
class CaptureChangeHint
{
public:
    virtual ~CaptureChangeHint() = default;
    virtual bool mayHaveChanged() = 0;
};

class CaptureSource
{
public:
    enum class Kind { Screen, Window };

    using ErrorHandler = std::function<void(const QString &message)>;

    virtual ~CaptureSource() = default;

    // The identifier the user chose (monitor index or window id as text).
    virtual QString id() const = 0;
    virtual Kind kind() const = 0;
    // The size of what is captured, in pixels, before any scaling; an empty
    // size when unknown (the session then sends the capture size unscaled).
    virtual QSize nativeSize() const = 0;

    virtual GstElement *createVideoSource(QString *error) = 0;
    // A change hint for the frames of the last video source created; none
    // when the source cannot tell (the frames' bytes are compared then).
    virtual std::unique_ptr<CaptureChangeHint> createChangeHint() { return nullptr; }

    virtual bool hasAudio() const { return false; }
    virtual GstElement *createAudioSource(QString *error)
    {
        if (error)
            *error = QStringLiteral("this source carries no sound");
        return nullptr;
    }

    // Installed by the session before it builds the elements; called at most
    // once per failure, from any thread.
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

protected:
    void reportError(const QString &message) const
    {
        if (m_errorHandler)
            m_errorHandler(message);
    }

private:
    ErrorHandler m_errorHandler;
};

} // namespace quorvel
