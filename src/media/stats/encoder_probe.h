#pragma once
// Frame figures of the outgoing video that the engine's statistics lack,
// measured by pad probes: frames fed to the encoder and the rate they come
// at, frames encoded and key frames, the time each frame spent in the encoder
// (input matched to output in order), the frame size on the encoder's input,
// frames handed to the network (RTP marker bits after the payloader) and the
// encoder's target bitrate.

#include <QString>

#include <memory>
#include <optional>

typedef struct _GstElement GstElement;

namespace quorvel {

struct EncoderMeasurements {
    QString encoderImplementation; // the encoder element's factory name
    int frameWidth = 0;            // 0 until the encoder's input caps are known
    int frameHeight = 0;
    qint64 sourceFrames = 0;       // frames that reached the encoder
    double sourceFramesPerSecond = 0;
    qint64 framesEncoded = 0;
    qint64 keyFramesEncoded = 0;
    double framesPerSecond = 0;    // encoded frames over the last second
    double totalEncodeTime = 0;    // seconds
    qint64 framesSent = 0;
    qint64 hugeFramesSent = 0;     // encoded frames of 2.5 times the average size or more
    std::optional<double> targetBitrate; // bits per second
};

class EncoderProbe
{
public:
    // Watches the encoder's sink and source pads and, when given, the
    // payloader's source pad (without one, every encoded frame counts as sent).
    static std::shared_ptr<EncoderProbe> install(GstElement *encoder, GstElement *payloader = nullptr);
    ~EncoderProbe();
    EncoderProbe(const EncoderProbe &) = delete;
    EncoderProbe &operator=(const EncoderProbe &) = delete;

    // Safe from any thread.
    EncoderMeasurements snapshot() const;

private:
    EncoderProbe() = default;
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace quorvel
