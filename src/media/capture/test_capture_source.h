#pragma once
// A live synthetic source: a moving test pattern (or, when asked, a still
// one) of a fixed size (and, when asked, a test tone). Used by tests, benchmarks and the reference tools
// wherever no real screen is captured.

#include "media/capture/capture_source.h"

namespace quorvel {

class TestCaptureSource : public CaptureSource
{
public:
    struct Options {
        QSize size{1920, 1080};
        int maxFrameRate = 60; // the highest frame rate the session may ask for
        bool audio = false;
        Kind kind = Kind::Screen;
        QString id = QStringLiteral("0");
        bool still = false; // a picture that never changes, like a slide
    };

    TestCaptureSource();
    explicit TestCaptureSource(Options options);

    QString id() const override { return m_options.id; }
    Kind kind() const override { return m_options.kind; }
    QSize nativeSize() const override { return m_options.size; }

    GstElement *createVideoSource(QString *error) override;
    bool hasAudio() const override { return m_options.audio; }
    GstElement *createAudioSource(QString *error) override;

    // Lets tests exercise the session's capture-error path.
    void simulateError(const QString &message) const { reportError(message); }

private:
    Options m_options;
};

} // namespace quorvel
