#pragma once
// Capture of an X11 screen or window (ximagesrc) and, for a screen shared
// with sound, of the virtual audio device's monitor (pulsesrc).
//
// A window source watches its window: a closed or destroyed window is
// reported through the capture error handler (the session ends the stream as
// interrupted) and never ends the process; a minimised window pauses the
// frames until it is shown again, so the receiver keeps the last picture.

#include "media/capture/capture_source.h"
#include "common/desktop_source.h"

#include <QPointer>

#include <memory>
#include <optional>

typedef struct _GstElement GstElement;

namespace quorvel {

class WindowWatcher;

class X11CaptureSource final : public CaptureSource
{
public:
    struct Options {
        QString id; // monitor index or window id, in decimal
        Kind kind = Kind::Screen;
        // The sound capture device (a PulseAudio source name); none = no sound.
        std::optional<QString> audioDevice;
        // The PulseAudio server; empty = the user's default.
        QString audioServer;
    };

    explicit X11CaptureSource(Options options);
    ~X11CaptureSource() override;

    QString id() const override { return m_options.id; }
    Kind kind() const override { return m_options.kind; }
    QSize nativeSize() const override;

    GstElement *createVideoSource(QString *error) override;
    // The X server's account of drawing and of the pointer
    // (x11_change_tracker.h); none when it lacks the extensions.
    std::unique_ptr<CaptureChangeHint> createChangeHint() override;
    bool hasAudio() const override { return m_options.audioDevice.has_value(); }
    GstElement *createAudioSource(QString *error) override;

    // True while the captured window is minimised and frames are held back.
    bool isPaused() const { return m_paused; }

private:
    void setPaused(bool paused);

    Options m_options;
    std::unique_ptr<WindowWatcher> m_watcher;
    GstElement *m_valve = nullptr; // a reference of our own
    bool m_paused = false;
    bool m_lossReported = false;
};

// The source for what the user chose. A window never carries sound, whatever
// the audio device.
std::unique_ptr<CaptureSource> createDesktopCaptureSource(const DesktopSource &source,
                                                          std::optional<QString> audioDevice,
                                                          const QString &audioServer = {});

} // namespace quorvel
