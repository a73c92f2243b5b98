/*
 * Builds GStreamer bins from textual pipeline descriptions, so that a live test picture, and on
 * request a tone, can stand in for a real capture.
 */
#include "media/capture/test_capture_source.h"

#include <gst/gst.h>

namespace quorvel {

TestCaptureSource::TestCaptureSource() = default;

TestCaptureSource::TestCaptureSource(Options options) : m_options(std::move(options)) {}

namespace {

GstElement *parseBin(const QString &description, QString *error)
{
    GError *gerror = nullptr;
    // TRUE adds ghost pads for unlinked pads, which gives the bin the "src" pad the session links
    // to.
    GstElement *bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &gerror);
    if (!bin) {
        if (error)
            *error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("cannot build the test source");
        g_clear_error(&gerror);
        return nullptr;
    }
    // GStreamer may return a bin and still set an error for a recoverable problem, so it is freed
    // on success too.
    g_clear_error(&gerror);
    return bin;
}

} // namespace

GstElement *TestCaptureSource::createVideoSource(QString *error)
{
    // The size is the source's own; the frame rate is left open up to the
    // maximum so that the session's caps decide it.
    const QString description =
        QStringLiteral("videotestsrc is-live=true %1 ! "
                       "capsfilter caps=\"video/x-raw,width=%2,height=%3,"
                       "framerate=[1/1,%4/1]\"")
            .arg(m_options.still ? QStringLiteral("pattern=colors") : QStringLiteral("pattern=ball motion=sweep"))
            .arg(m_options.size.width())
            .arg(m_options.size.height())
            .arg(qMax(1, m_options.maxFrameRate));
    return parseBin(description, error);
}

GstElement *TestCaptureSource::createAudioSource(QString *error)
{
    // The base class fills in *error and returns null.
    if (!m_options.audio)
        return CaptureSource::createAudioSource(error);
    return parseBin(QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.1"), error);
}

} // namespace quorvel
