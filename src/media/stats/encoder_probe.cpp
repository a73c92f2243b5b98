/*
 * Measures an encoder from outside, through probes on its pads and on the payloader's output. A
 * raw frame is stamped on its way in, the encoded buffer coming out is paired with the oldest
 * stamp and tallied, and RTP markers tell how many frames left the payloader. The probes write to
 * one set of counters under its mutex, and snapshot reads them under the same mutex, adding size,
 * bitrate and name taken from the encoder itself. install sets everything up, and the destructor
 * takes the probes off again.
 */
#include "media/stats/encoder_probe.h"

#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>

#include <deque>
#include <mutex>

namespace quorvel {

namespace {

constexpr gint64 windowUs = G_USEC_PER_SEC;
// Bounds the queue of arrival times when the encoder takes frames in without giving any out.
constexpr std::size_t maxPendingFrames = 64;
constexpr double hugeFrameFactor = 2.5;

// Times within the last second, for a rate.
void pushTime(std::deque<gint64> &times, gint64 now)
{
    // The new time goes in first, then those a full second old or older leave: at 5,000,000 µs,
    // entries up to 4,000,000 go.
    times.push_back(now);
    while (!times.empty() && times.front() <= now - windowUs)
        times.pop_front();
}

// Old times are removed only when a new one arrives, so the window is tested again here. Without
// that a stalled stream would keep its last rate instead of falling to 0.
double rate(const std::deque<gint64> &times, gint64 now)
{
    double count = 0;
    for (gint64 time : times)
        count += time > now - windowUs;
    return count;
}

// For video the marker bit is set on a frame's last packet, so counting markers counts frames
// however many packets each one takes. A buffer that cannot be mapped as RTP counts as none.
bool hasMarker(GstBuffer *buffer)
{
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp))
        return false;
    const bool marker = gst_rtp_buffer_get_marker(&rtp);
    gst_rtp_buffer_unmap(&rtp);
    return marker;
}

} // namespace

struct EncoderProbe::Private {
    // Kept apart from Private and shared, because the callbacks run on streaming threads: a
    // callback still under way while the EncoderProbe is destroyed keeps its counters through the
    // probe's own reference.
    struct Counters {
        std::mutex mutex;
        std::deque<gint64> pending; // arrival times of frames inside the encoder
        std::deque<gint64> sourceTimes;
        std::deque<gint64> encodedTimes;
        qint64 sourceFrames = 0;
        qint64 framesEncoded = 0;
        qint64 keyFramesEncoded = 0;
        qint64 encodedBytes = 0;
        qint64 hugeFrames = 0;
        qint64 framesSent = 0;
        gint64 totalEncodeUs = 0;
        // True while no payloader pad is watched: an encoded frame then counts as sent at once.
        bool countSentAtEncoder = true;
    };

    GstElement *encoder = nullptr;
    GstPad *sinkPad = nullptr;
    GstPad *srcPad = nullptr;
    GstPad *payloadPad = nullptr;
    gulong sinkProbe = 0, srcProbe = 0, payloadProbe = 0;
    std::shared_ptr<Counters> counters = std::make_shared<Counters>();

    static Counters &countersOf(gpointer data) { return **static_cast<std::shared_ptr<Counters> *>(data); }
    static void freeCounters(gpointer data) { delete static_cast<std::shared_ptr<Counters> *>(data); }
    // Each call makes a new shared_ptr on the heap for one probe. freeCounters, given as that
    // probe's destroy notify, deletes it.
    gpointer probeData() const { return new std::shared_ptr<Counters>(counters); }

    static GstPadProbeReturn onInput(GstPad *, GstPadProbeInfo *, gpointer data)
    {
        Counters &c = countersOf(data);
        const gint64 now = g_get_monotonic_time();
        std::lock_guard lock(c.mutex);
        ++c.sourceFrames;
        pushTime(c.sourceTimes, now);
        c.pending.push_back(now);
        // When the queue is full the oldest stamp is lost, and later output is paired with newer
        // stamps, which makes the measured times shorter.
        if (c.pending.size() > maxPendingFrames)
            c.pending.pop_front();
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn onEncoded(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        Counters &c = countersOf(data);
        const gint64 now = g_get_monotonic_time();
        const qint64 size = qint64(gst_buffer_get_size(buffer));
        std::lock_guard lock(c.mutex);
        // First in, first out: with stamps at 10 ms and 43 ms, a buffer leaving at 25 ms adds 15
        // ms. Output without a waiting stamp adds no time but is still counted below.
        if (!c.pending.empty()) {
            c.totalEncodeUs += now - c.pending.front();
            c.pending.pop_front();
        }
        // Compares with the average of the frames before this one, so it must come before the
        // totals are updated. After 10 frames of 100,000 bytes together, 25,000 bytes count as
        // huge and 24,999 do not. The first frame has no average to exceed, and the test for it
        // also avoids a division by zero.
        if (c.framesEncoded > 0 && double(size) >= hugeFrameFactor * double(c.encodedBytes) / double(c.framesEncoded))
            ++c.hugeFrames;
        ++c.framesEncoded;
        c.encodedBytes += size;
        // GStreamer marks frames that depend on others as delta units, so a buffer without the
        // flag is a key frame.
        if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
            ++c.keyFramesEncoded;
        if (c.countSentAtEncoder)
            ++c.framesSent;
        pushTime(c.encodedTimes, now);
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn onPayloaded(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        qint64 frames = 0;
        // A payloader may push its packets one by one or as a list, and a list can hold the ends
        // of several frames or of none.
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
            GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
            for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                frames += hasMarker(gst_buffer_list_get(list, i));
        } else {
            frames = hasMarker(GST_PAD_PROBE_INFO_BUFFER(info));
        }
        // Most packets of a large frame carry no marker, and those pass without taking the lock.
        if (frames) {
            Counters &c = countersOf(data);
            std::lock_guard lock(c.mutex);
            c.framesSent += frames;
        }
        return GST_PAD_PROBE_OK;
    }

    // Undoes one pad of install: removing the probe releases its share of the counters, then the
    // pad reference is dropped. Both arguments are cleared, so a second call does nothing.
    static void remove(GstPad *&pad, gulong &probe)
    {
        if (!pad)
            return;
        if (probe)
            gst_pad_remove_probe(pad, probe);
        gst_object_unref(pad);
        pad = nullptr;
        probe = 0;
    }
};

std::shared_ptr<EncoderProbe> EncoderProbe::install(GstElement *encoder, GstElement *payloader)
{
    if (!encoder)
        return nullptr;
    std::shared_ptr<EncoderProbe> probe(new EncoderProbe);
    probe->d = std::make_unique<Private>();
    Private &d = *probe->d;
    // Holds a reference of its own, as snapshot reads the element's properties for as long as the
    // probe object lives.
    d.encoder = GST_ELEMENT(gst_object_ref(encoder));
    d.sinkPad = gst_element_get_static_pad(encoder, "sink");
    d.srcPad = gst_element_get_static_pad(encoder, "src");
    if (d.sinkPad)
        d.sinkProbe = gst_pad_add_probe(d.sinkPad, GST_PAD_PROBE_TYPE_BUFFER, Private::onInput,
                                        d.probeData(), Private::freeCounters);
    if (d.srcPad)
        d.srcProbe = gst_pad_add_probe(d.srcPad, GST_PAD_PROBE_TYPE_BUFFER, Private::onEncoded,
                                       d.probeData(), Private::freeCounters);
    if (payloader)
        d.payloadPad = gst_element_get_static_pad(payloader, "src");
    if (d.payloadPad) {
        // From here the payloader's markers count the sent frames. Left true, the flag would have
        // each frame counted twice, at the encoder and at the payloader.
        d.counters->countSentAtEncoder = false;
        d.payloadProbe = gst_pad_add_probe(
            d.payloadPad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            Private::onPayloaded, d.probeData(), Private::freeCounters);
    }
    return probe;
}

EncoderProbe::~EncoderProbe()
{
    if (!d)
        return;
    Private::remove(d->sinkPad, d->sinkProbe);
    Private::remove(d->srcPad, d->srcProbe);
    Private::remove(d->payloadPad, d->payloadProbe);
    gst_object_unref(d->encoder);
}

EncoderMeasurements EncoderProbe::snapshot() const
{
    EncoderMeasurements m;
    GstElementFactory *factory = gst_element_get_factory(d->encoder);
    if (factory)
        m.encoderImplementation = QString::fromUtf8(GST_OBJECT_NAME(factory));

    // There are no caps before the pad has negotiated, and the size then keeps its initial value.
    if (GstCaps *caps = d->sinkPad ? gst_pad_get_current_caps(d->sinkPad) : nullptr) {
        if (gst_caps_get_size(caps) > 0) {
            const GstStructure *s = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(s, "width", &m.frameWidth);
            gst_structure_get_int(s, "height", &m.frameHeight);
        }
        gst_caps_unref(caps);
    }

    GObjectClass *klass = G_OBJECT_GET_CLASS(d->encoder);
    // The property's type is checked as well as its name, because g_object_get writes through a
    // pointer that must match it. A value of 2500 kbit/s is reported as 2,500,000.
    if (GParamSpec *spec = g_object_class_find_property(klass, "bitrate");
        spec && spec->value_type == G_TYPE_UINT) {
        guint kbps = 0; // x264enc and openh264enc style: kbit/s
        g_object_get(d->encoder, "bitrate", &kbps, nullptr);
        m.targetBitrate = double(kbps) * 1000.0;
    } else if (GParamSpec *target = g_object_class_find_property(klass, "target-bitrate");
               target && target->value_type == G_TYPE_INT) {
        gint bps = 0; // vpxenc style: bit/s
        g_object_get(d->encoder, "target-bitrate", &bps, nullptr);
        m.targetBitrate = double(bps);
    }

    const gint64 now = g_get_monotonic_time();
    Private::Counters &c = *d->counters;
    // Taken only after the caps and properties were read, so those calls do not hold up the
    // probes. All counters below come from the same moment.
    std::lock_guard lock(c.mutex);
    m.sourceFrames = c.sourceFrames;
    m.sourceFramesPerSecond = rate(c.sourceTimes, now);
    m.framesEncoded = c.framesEncoded;
    m.keyFramesEncoded = c.keyFramesEncoded;
    m.framesPerSecond = rate(c.encodedTimes, now);
    m.totalEncodeTime = double(c.totalEncodeUs) / double(G_USEC_PER_SEC);
    m.framesSent = c.framesSent;
    m.hugeFramesSent = c.hugeFrames;
    return m;
}

} // namespace quorvel
