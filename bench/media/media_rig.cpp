// The media measurement rig's program, one role per process (run-latency-rig
// starts them, each in its own network namespace where it matters):
//
//   quorvel-media-rig scene [moving|still]
//       moving (the default): draws a moving test scene over the whole X
//       screen, with the clock barcode in the top-left corner redrawn every
//       millisecond. still: draws a page of "text" once and leaves it (a slide
//       or a document on a still screen); no barcode, so no latency figure.
//   quorvel-media-rig receive <address> <port> <seconds>
//       The reference receiver's answerer behind a small TCP signalling link,
//       its DTLS certificate made before the sender connects.
//       Reads the barcode from every decoded frame, measures for <seconds>
//       after the first frame, then asks for a lower quality and times its
//       arrival; prints one JSON line with every figure.
//   quorvel-media-rig receive-chromium <address> <port> <seconds>
//       Headless Chromium as the receiver (tests/interop's answerer page): times
//       Share to the first frame the browser decoded, then ends the run.
//   quorvel-media-rig send ours|ours-bytes|ours-srcdamage|bare|ours-vp8|bare-vp8|ours-vp9|bare-vp9
//                          <receiver address> <port> <local address>
//       The sender under test: "ours" is the program's sender session sharing
//       screen 0; "ours-bytes" the same without the capture's change tracking
//       (every frame's bytes hashed and compared with the last one sent's);
//       "ours-srcdamage" the same with the capture element's own damage mode
//       instead of our tracking (bytes hashed as well); "bare" is a plain webrtcbin + x264 pipeline description (the
//       one a gst-launch-1.0 line would take, printed on stderr) with only the
//       offer/answer glue webrtcbin needs. "-vp8" and "-vp9" send that codec:
//       ours because the receiver accepts only it (QUORVEL_RIG_VIDEO_CODEC=VP8
//       in the receiver's environment), bare with vp8enc / vp9enc and the
//       session's settings for them (encoder_settings.h) in place of x264.
//       Both make the DTLS certificate
//       before "share", as the program does at start-up, and report their CPU
//       use and resident memory to the receiver.
//
// Signalling between the two: newline-separated JSON objects over TCP.

#include "barcode.h"
#include "process_cpu.h"
#include "browser_answerer.h"
#include "base/logging.h"
#include "base/malloc_arenas.h"
#include "media/capture/x11_capture_source.h"
#include "receiver/media/media_answerer.h"
#include "media/rtc/encoder_settings.h"
#include "media/rtc/rtc_sender.h"
#include "media/rtc/rtc_session.h"
#include "present_signal_json.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QDateTime>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include <X11/Xlib.h> // last: its macros clash with Qt's

using Json = nlohmann::ordered_json;
using namespace quorvel;
using namespace quorvel::bench;

namespace {

// ---- signalling link -------------------------------------------------------

class Link
{
public:
    // Runs in the socket's readyRead handler, once for each line that parses as JSON. Both
    // receiver roles clear it after their event loop ends, because their handlers refer to locals
    // of the running function.
    std::function<void(const Json &)> onMessage;
    std::function<void()> onClosed;

    // The caller keeps ownership of the socket. Both connections use the socket itself as context,
    // so they end with it; the Link must stay alive as long as the socket can still emit, since
    // the handlers hold `this`.
    void attach(QTcpSocket *socket)
    {
        m_socket = socket;
        // Small JSON lines go out at once instead of waiting to be merged into larger packets; the
        // signalling round trips are part of the share-to-first-frame time.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] {
            // One readyRead can cover several lines, hence the loop. A line whose newline has not
            // arrived yet stays in the socket's buffer until a later readyRead.
            while (m_socket->canReadLine()) {
                const QByteArray line = m_socket->readLine().trimmed();
                // With exceptions turned off, a malformed line gives a discarded value and is
                // skipped without ending the run.
                const Json message = Json::parse(line.constData(), nullptr, false);
                if (!message.is_discarded() && onMessage)
                    onMessage(message);
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] {
            if (onClosed)
                onClosed();
        });
    }
    void send(const Json &message)
    {
        // Before attach() has been called the message is dropped. dump() escapes the line breaks
        // inside strings, so an SDP stays on one line and the appended newline is the only
        // separator that canReadLine() sees.
        if (m_socket)
            m_socket->write(QByteArray::fromStdString(message.dump() + "\n"));
    }

private:
    QTcpSocket *m_socket = nullptr;
};

// Wall time and not a monotonic clock, because the sender's Share stamp is subtracted from the
// receiver's own reading. The figures hold only while both processes read the same clock and it
// isn't stepped during a run.
int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Resident and peak resident memory of this process in MB (/proc/self/status).
std::pair<double, double> residentMb()
{
    double rss = 0, peak = 0;
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return {0, 0};
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        long kb = 0;
        // Lines with another label match nothing and are passed over. The space in the pattern
        // takes any run of blanks or tabs, and the value is in kB: 204800 kB becomes 200.0 MB. A
        // label that is never found leaves its figure at 0.
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            rss = double(kb) / 1024.0;
        else if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            peak = double(kb) / 1024.0;
    }
    std::fclose(status);
    return {rss, peak};
}

// ---- scene -------------------------------------------------------------------

// A page of text-like lines, drawn once.
void drawStillPage(Display *display, Window window, GC gc, int screen, int width, int height)
{
    XSetForeground(display, gc, WhitePixel(display, screen));
    XFillRectangle(display, window, gc, 0, 0, width, height);
    XSetForeground(display, gc, 0x203040);
    XFillRectangle(display, window, gc, width / 10, height / 12, width * 6 / 10, height / 18);
    // The fixed seed gives the same page on every run with the same screen size, so runs can be
    // compared. The arithmetic is unsigned and wraps at 32 bits by design.
    uint32_t seed = 12345;
    for (int y = height / 5; y < height * 9 / 10; y += 28) {
        for (int x = width / 10; x < width * 9 / 10;) {
            seed = seed * 1103515245u + 12345u;
            // Word widths run from 20 to 109 pixels. The upper bits are used because the low bits
            // of such a generator repeat after very few steps. The loop ends since x grows by at
            // least 30 each time.
            const int word = 20 + int((seed >> 16) % 90);
            XSetForeground(display, gc, 0x303030);
            XFillRectangle(display, window, gc, x, y, std::min(word, width * 9 / 10 - x), 12);
            x += word + 10;
        }
    }
    XSync(display, False);
}

// Returns only when there is no display (1). Otherwise both modes run until the process is killed,
// and the X connection is left open on purpose: closing it would remove the window and the picture
// with it.
int runScene(bool still)
{
    XInitThreads();
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "scene: no X display\n";
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XSetWindowAttributes attributes{};
    // Window managers leave an override-redirect window alone, so it stays undecorated at 0,0. The
    // receiver computes the barcode's position from the corner of the screen and would miss it if
    // the window were moved.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    if (still) {
        XSync(display, False);
        drawStillPage(display, window, DefaultGC(display, screen), screen, width, height);
        // pause() returns after a handled signal, so it is called in a loop to keep the page up.
        for (;;)
            pause();
    }
    // The code is 32 blocks of 32 pixels by 2 rows, 1024x64. A narrower screen cuts off the low
    // bits, which then read as the same value in both rows, and readBarcode() rejects the frame.
    const int codeWidth = kBarcodeBits * kBlock, codeHeight = 2 * kBlock;
    const Pixmap code = XCreatePixmap(display, window, codeWidth, codeHeight, DefaultDepth(display, screen));
    const GC gc = XCreateGC(display, window, 0, nullptr);
    const unsigned long colours[] = {0xe04040, 0x40c040, 0x4060e0, 0xe0c040, 0x40c0c0};
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (uint64_t tick = 0;; ++tick) {
        // The barcode: drawn into the pixmap, shown with one copy (two fills tear).
        const uint32_t value = wallClockMs();
        // The whole pixmap goes black first, then each bit gets one white block: in the top row
        // for a 1, in the bottom row for a 0. That keeps the rows exact inverses, which is what
        // readBarcode() checks. Without the fill, blocks of the previous value would remain.
        XSetForeground(display, gc, BlackPixel(display, screen));
        XFillRectangle(display, code, gc, 0, 0, codeWidth, codeHeight);
        XSetForeground(display, gc, WhitePixel(display, screen));
        for (int bit = 0; bit < kBarcodeBits; ++bit) {
            // Bit 0 is the leftmost block and takes bit 31 of the value, the same order in which
            // readBarcode() shifts the bits back in.
            const bool one = (value >> (kBarcodeBits - 1 - bit)) & 1u;
            XFillRectangle(display, code, gc, bit * kBlock, one ? 0 : kBlock, kBlock, kBlock);
        }
        XCopyArea(display, code, window, gc, 0, 0, codeWidth, codeHeight, 0, 0);
        // The moving part, about 30 times a second: bars sliding across the rest.
        if (tick % 33 == 0) {
            // Ticks are a millisecond apart, so tick 330 is frame 10. The position of each bar is
            // computed from this number alone, with nothing carried over from the previous frame.
            const int frame = int(tick / 33);
            // The moving area starts at pixel 96, one block below the 64 pixel code, so clearing
            // and drawing the bars never touches the barcode.
            const int top = codeHeight + kBlock;
            XSetForeground(display, gc, 0x202020);
            XFillRectangle(display, window, gc, 0, top, width, height - top);
            for (int bar = 0; bar < 5; ++bar) {
                XSetForeground(display, gc, colours[bar]);
                // Each bar has its own speed, from 7 pixels a frame for bar 0 to 19 for bar 4, and
                // starts a fifth of the width further on. On a 1920 wide screen bar 2 at frame 10
                // is at 10 * 13 + 768 = 898. The modulo brings it back to the left edge.
                const int x = (frame * (7 + 3 * bar) + bar * width / 5) % width;
                XFillRectangle(display, window, gc, x, top + bar * (height - top) / 5, width / 8,
                               (height - top) / 5);
            }
        }
        XFlush(display);
        // The deadline advances by exactly 1 ms from the previous deadline, not from the present
        // time, so drawing time doesn't add up as drift. The carry keeps tv_nsec below one second,
        // as clock_nanosleep() requires. A deadline already passed returns at once and the loop
        // catches up.
        next.tv_nsec += 1000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

// ---- receiver ----------------------------------------------------------------

struct Percentiles {
    // Milliseconds. With no samples left they stay 0, so `samples` has to be read along with them.
    double p50 = 0, p95 = 0, p99 = 0;
    size_t samples = 0;
};

// Takes a copy because it both erases and sorts. The values must come in order of arrival, and the
// warm-up has to be cut before sorting; afterwards the cut would remove the lowest latencies
// instead of the earliest.
Percentiles percentiles(std::vector<int> values)
{
    // The first 20 % is the warm-up.
    values.erase(values.begin(), values.begin() + values.size() / 5);
    Percentiles result;
    result.samples = values.size();
    if (values.empty())
        return result;
    std::sort(values.begin(), values.end());
    // The index is q times the count, rounded down and held at the last element. Twelve values
    // lose two to the warm-up; of the ten left, p50 takes index 5 and both p95 and p99 take index
    // 9.
    const auto at = [&](double q) { return double(values[std::min(values.size() - 1, size_t(q * values.size()))]); };
    result.p50 = at(0.50);
    result.p95 = at(0.95);
    result.p99 = at(0.99);
    return result;
}

// The run is a chain of messages: "share" and "signal" bring the picture up, the first frame
// starts the window, "measured" makes the sender reply with "cpu", and that reply starts the
// quality change, after which finish() prints the result. Returns the event loop's exit code, or 1
// if it cannot listen.
int runReceiver(const QString &address, quint16 port, int seconds)
{
    // A receiver is up long before anyone shares: its DTLS certificate is
    // made by then (the first dtlsdec of a process makes it, 0.1-0.6 s),
    // as the sender's is.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    if (GstElement *dtls = gst_element_factory_make("dtlsdec", nullptr))
        gst_object_unref(dtls);
    receiver::MediaAnswerer answerer({{address}, false, qEnvironmentVariable("QUORVEL_RIG_VIDEO_CODEC")});
    QTcpServer server;
    Link link;
    std::mutex lock;
    std::vector<int> latencies;
    std::atomic<bool> measuring{false};
    std::atomic<int64_t> firstFrameAt{0}, qualityArrivedAt{0};
    std::atomic<int> screenWidth{0}, qualityWidth{0}, unreadable{0};
    // These, like `bare` and `result` below, are plain variables used from the event loop.
    // onDecodedFrame touches only the atomics and the locked vector, and should stay that way if
    // it can run on another thread.
    int64_t shareAt = 0, qualityAskedAt = 0;
    bool bare = false;
    Json result;

    answerer.onDecodedFrame = [&](const receiver::MediaAnswerer::DecodedFrame &frame) {
        const int64_t now = nowMs();
        int64_t expected = 0;
        // The exchange succeeds only while the value is still 0, so the first frame's time is kept
        // and later frames leave it alone.
        firstFrameAt.compare_exchange_strong(expected, now);
        // qualityWidth is 0 until askQuality() sets it, so nothing matches earlier. Arrival is
        // recognised by width alone; the height and the frame rate are not checked.
        if (qualityWidth && frame.width == qualityWidth && !qualityArrivedAt)
            qualityArrivedAt = now;
        // Frames outside the window don't count. The screenWidth test also keeps the division
        // below from being by zero.
        if (!measuring || !screenWidth)
            return;
        // The stream may be smaller than the screen. A 1280 wide frame of a 1920 wide screen has
        // scale 0.667, so the centre of the first block, pixel 16 on the screen, is looked up at
        // pixel 10. Plane 0 is passed as the luma plane.
        const auto code = readBarcode(frame.planes[0], frame.strides[0], frame.width, frame.height,
                                      double(frame.width) / screenWidth);
        if (!code) {
            ++unreadable;
            return;
        }
        std::lock_guard<std::mutex> guard(lock);
        // Both clocks are the low 32 bits, and the unsigned subtraction stays right when they
        // wrap: drawn at 4294967290 and read at 10 gives 16 ms.
        latencies.push_back(int32_t(wallClockMs() - *code));
    };
    answerer.sendPresentSignal = [&](const Json &data) { link.send({{"t", "signal"}, {"data", data}}); };
    // The receiver's side of the transport is up when its first data channel
    // opens (after DTLS and SCTP): how long the first frame took after that.
    QObject::connect(&answerer, &receiver::MediaAnswerer::channelOpened, qApp, [&] {
        // Only the first channel to open is recorded, and only once "share" has given a start time
        // to measure from.
        if (shareAt && !result.contains("shareToReceiverChannelOpenMs"))
            result["shareToReceiverChannelOpenMs"] = nowMs() - shareAt;
    });

    // The result must be complete when this is called. The "bye" makes the sender quit, and the
    // 200 ms give the event loop time to write it to the socket before the process ends.
    const auto finish = [&] {
        std::cout << result.dump() << std::endl;
        link.send({{"t", "bye"}});
        QTimer::singleShot(200, qApp, [] { qApp->exit(0); });
    };
    const auto askQuality = [&] {
        // The new width has to differ from the current one, since the width is how its arrival is
        // noticed. A 1920 wide screen is taken down to 1280x720, any other to 640x360.
        const int width = screenWidth == 1920 ? 1280 : 640, height = screenWidth == 1920 ? 720 : 360;
        qualityWidth = width;
        qualityAskedAt = nowMs();
        // The bare sender acts on a "quality" message from the link. For the other kinds
        // changeQuality() is the empty default, so the request goes through the answerer instead.
        if (bare)
            link.send({{"t", "quality"}, {"width", width}, {"height", height}, {"fps", 15}});
        else
            answerer.sendChangeQuality(QStringLiteral("rig"), width, height, 15);
        auto *poll = new QTimer(qApp);
        // width and height by value: the timer fires after this lambda returned.
        QObject::connect(poll, &QTimer::timeout, qApp, [&, poll, width, height] {
            // Checked every 10 ms until a frame of the new width has come or 15 seconds have
            // passed. The figure uses the time stored by onDecodedFrame, so the polling interval
            // doesn't add to it; after a timeout it is null.
            if (!qualityArrivedAt && nowMs() - qualityAskedAt < 15000)
                return;
            poll->deleteLater();
            result["qualityChangeMs"] = qualityArrivedAt ? Json(qualityArrivedAt - qualityAskedAt) : Json(nullptr);
            result["qualityTo"] = std::to_string(width) + "x" + std::to_string(height) + "@15";
            finish();
        });
        poll->start(10);
    };

    // Fields read with [] must be present in the message, while those read with value() may be
    // missing and become null. "share" has to come before the frames, as it sets the start time
    // and the screen width that the measurements need.
    link.onMessage = [&](const Json &message) {
        const std::string type = message.value("t", std::string());
        if (type == "share") {
            shareAt = message["ms"].get<int64_t>();
            screenWidth = message["screenWidth"].get<int>();
            bare = message["kind"].get<std::string>().starts_with("bare");
            result["sender"] = message["kind"];
        } else if (type == "signal") {
            answerer.handlePresentSignal(message["data"]);
        } else if (type == "cpu") {
            result["senderCpuCoreSecondsPerSecond"] = message["value"];
            result["senderRssMb"] = message.value("rssMb", Json(nullptr));
            result["senderPeakRssMb"] = message.value("peakRssMb", Json(nullptr));
            result["senderThreads"] = message.value("threads", Json(nullptr));
            // Quality is changed only after the sender has reported its CPU use, so the change
            // can't disturb the latency or CPU figures of the window.
            askQuality();
        }
    };
    link.onClosed = [&] {
        // The sender also disconnects after a normal "bye". By then the key exists, even with a
        // null value after a timeout, so only an early loss of the sender is reported as an error.
        if (!result.contains("qualityChangeMs")) {
            result["error"] = "the sender went away";
            std::cout << result.dump() << std::endl;
            qApp->exit(1);
        }
    };
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] { link.attach(server.nextPendingConnection()); });
    if (!server.listen(QHostAddress(address), port)) {
        std::cerr << "receive: cannot listen on " << address.toStdString() << "\n";
        return 1;
    }
    // The measuring window starts at the first decoded frame.
    QTimer watch;
    // Polls every 5 ms for the time left by onDecodedFrame. The first-frame figure is taken from
    // that stored time, so the poll delays the start of the window but not the figure.
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (!firstFrameAt || measuring)
            return;
        watch.stop();
        result["shareToFirstFrameMs"] = firstFrameAt - shareAt;
        measuring = true;
        link.send({{"t", "measure"}});
        QTimer::singleShot(seconds * 1000, qApp, [&] {
            // Cleared first so that new frames stop adding samples, then the lock is taken, since
            // a frame already being handled may still be writing to the vector.
            measuring = false;
            std::lock_guard<std::mutex> guard(lock);
            const Percentiles p = percentiles(latencies);
            result["latencyMs"] = {{"p50", p.p50}, {"p95", p.p95}, {"p99", p.p99}, {"samples", p.samples},
                                   {"unreadable", unreadable.load()}};
            link.send({{"t", "measured"}});
        });
    });
    watch.start(5);
    // Upper limit for the whole run, counted from when the server starts listening, so waiting for
    // the sender to connect uses it up too.
    QTimer::singleShot((seconds + 90) * 1000, qApp, [&] {
        result["error"] = "timed out";
        std::cout << result.dump() << std::endl;
        qApp->exit(1);
    });
    const int code = qApp->exec();
    // Nothing may reach the locals below once they start going away.
    link.onClosed = nullptr;
    link.onMessage = nullptr;
    answerer.stop();
    server.close();
    return code;
}

// ---- Chromium as the receiver -----------------------------------------------

// The browser page's signalling: {"type": "offer"|"answer", "sdp"} and
// {"type": "candidate", "candidate", "sdpMid", "sdpMLineIndex"}.
Json toPage(const RtcSignal &signal)
{
    // An absent mid or line index is sent as an explicit null, not left out, so the page always
    // finds both keys.
    if (signal.type == RtcSignalType::candidate) {
        Json message{{"type", "candidate"}, {"candidate", signal.candidate.toStdString()}};
        message["sdpMid"] = signal.sdpMid ? Json(signal.sdpMid->toStdString()) : Json(nullptr);
        message["sdpMLineIndex"] = signal.sdpMLineIndex ? Json(*signal.sdpMLineIndex) : Json(nullptr);
        return message;
    }
    return {{"type", signal.type == RtcSignalType::offer ? "offer" : "answer"}, {"sdp", signal.sdp.toStdString()}};
}

// The reverse of toPage() for what the page sends. Everything that isn't an "answer" is taken as a
// candidate, so callers should pass on only those two types. A null or wrongly typed mid or index
// leaves the optional field unset.
RtcSignal fromPage(const Json &message)
{
    RtcSignal signal;
    if (message.value("type", std::string()) == "answer") {
        signal.type = RtcSignalType::answer;
        signal.sdp = QString::fromStdString(message.value("sdp", std::string()));
        return signal;
    }
    signal.type = RtcSignalType::candidate;
    signal.candidate = QString::fromStdString(message.value("candidate", std::string()));
    if (message.contains("sdpMid") && message["sdpMid"].is_string())
        signal.sdpMid = QString::fromStdString(message["sdpMid"].get<std::string>());
    if (message.contains("sdpMLineIndex") && message["sdpMLineIndex"].is_number_integer())
        signal.sdpMLineIndex = message["sdpMLineIndex"].get<int>();
    return signal;
}

// Only one figure is taken here, the time to the browser's first frame; `seconds` does no more
// than lengthen the time limit. The server starts listening after the page is up, which keeps the
// browser's start out of that figure.
int runChromiumReceiver(const QString &address, quint16 port, int seconds)
{
    test::BrowserAnswerer browser;
    QTcpServer server;
    Link link;
    Json result;
    int64_t shareAt = 0;
    bool done = false;
    const auto finish = [&](const char *error) {
        // A frame, the timeout and the closing link can all end the run, and the "bye" below
        // itself leads to the link closing. The flag lets the first of them print the one JSON
        // line. Errors go into that line; the exit code is 0 either way.
        if (done)
            return;
        done = true;
        if (error)
            result["error"] = error;
        std::cout << result.dump() << std::endl;
        link.send({{"t", "bye"}});
        QTimer::singleShot(200, qApp, [] { qApp->exit(0); });
    };
    browser.onPageMessage = [&](const Json &message) {
        const std::string type = message.value("type", std::string());
        if (type == "answer" || type == "candidate") {
            // Handed on in the page's own format, which OurSender reads through fromPage() only
            // when the sender was started with "plain".
            link.send({{"t", "signal"}, {"data", message}});
        } else if (type == "first-frame" && shareAt) {
            result["shareToFirstFrameMs"] = nowMs() - shareAt;
            finish(nullptr);
        } else if (type == "error") {
            std::cerr << "page: " << message.dump() << "\n";
        }
    };
    link.onMessage = [&](const Json &message) {
        const std::string type = message.value("t", std::string());
        if (type == "share") {
            shareAt = message["ms"].get<int64_t>();
            result["sender"] = message["kind"];
            result["receiver"] = "chromium";
        } else if (type == "signal") {
            browser.sendToPage(message["data"]);
        }
    };
    link.onClosed = [&] { finish("the sender went away"); };
    QString error;
    if (!browser.start(&error)) {
        std::cerr << "receive-chromium: " << error.toStdString() << "\n";
        return 1;
    }
    // The page is up before the sender may connect.
    if (!test::waitFor([&] { return !browser.userAgent().isEmpty(); }, 60000)) {
        std::cerr << "receive-chromium: the page never reached the bridge\n" << browser.browserLog().toStdString();
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] { link.attach(server.nextPendingConnection()); });
    if (!server.listen(QHostAddress(address), port)) {
        std::cerr << "receive-chromium: cannot listen on " << address.toStdString() << "\n";
        return 1;
    }
    QTimer::singleShot((seconds + 60) * 1000, qApp, [&] { finish("timed out"); });
    const int code = qApp->exec();
    link.onClosed = nullptr;
    link.onMessage = nullptr;
    browser.onPageMessage = nullptr;
    browser.stop();
    server.close();
    return code;
}

// ---- senders -----------------------------------------------------------------

class SenderUnderTest
{
public:
    virtual ~SenderUnderTest() = default;
    // Must be set before start(), which can produce signals at once or soon after.
    std::function<void(const Json &)> sendSignal;
    virtual bool start() = 0;
    virtual void onSignal(const Json &data) = 0;
    // Empty by default: the receiver sends "quality" over the link only to senders whose kind
    // begins with "bare".
    virtual void changeQuality(int, int, int) {}
};

// The program's screen capture without its change hint, and with the
// capture element's damage mode on when asked.
class VariantCaptureSource final : public CaptureSource
{
public:
    // Takes ownership of the wrapped source and forwards everything to it, except for the two
    // functions that make the variants differ: createVideoSource() and createChangeHint().
    VariantCaptureSource(std::unique_ptr<CaptureSource> inner, bool elementDamage)
        : m_inner(std::move(inner)), m_elementDamage(elementDamage) {}
    QString id() const override { return m_inner->id(); }
    Kind kind() const override { return m_inner->kind(); }
    QSize nativeSize() const override { return m_inner->nativeSize(); }
    GstElement *createVideoSource(QString *error) override
    {
        GstElement *bin = m_inner->createVideoSource(error);
        if (bin && m_elementDamage && GST_IS_BIN(bin)) {
            GstIterator *elements = gst_bin_iterate_elements(GST_BIN(bin));
            GValue item = G_VALUE_INIT;
            // Elements are found by their property, so the names inside the bin don't matter. Each
            // item holds a reference that the reset releases before the next step; anything but OK
            // ends the walk.
            while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
                auto *element = GST_ELEMENT(g_value_get_object(&item));
                if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "use-damage"))
                    g_object_set(element, "use-damage", TRUE, nullptr);
                g_value_reset(&item);
            }
            g_value_unset(&item);
            gst_iterator_free(elements);
        }
        return bin;
    }
    // Without a hint from the source there is no change tracking, which both wrapped variants have
    // in common.
    std::unique_ptr<CaptureChangeHint> createChangeHint() override { return nullptr; }

private:
    std::unique_ptr<CaptureSource> m_inner;
    bool m_elementDamage;
};

class OurSender final : public SenderUnderTest
{
public:
    OurSender(const QString &localAddress, QString variant, bool plainSignals)
        : m_variant(std::move(variant)), m_plainSignals(plainSignals)
    {
        m_sender.setIceLocalAddresses({localAddress});
    }

    bool start() override
    {
        m_sender.setIceServers(QList<RtcIceServer>{});
        EncoderProfiles profiles{builtInEncoderProfiles(), kDefaultProfileName};
        RtcSessionCallbacks callbacks;
        // The same sender serves both receivers: the page's plain format for Chromium, the
        // present-signal format for the reference receiver. onSignal() makes the same choice for
        // the way back, so the flag must fit the receiver in use.
        callbacks.sendPresentSignal = [this](const RtcSignal &signal) {
            sendSignal(m_plainSignals ? toPage(signal) : test::signalToReceiver(signal));
        };
        if (!m_sender.createSession(false, false, profiles, callbacks))
            return false;
        std::unique_ptr<CaptureSource> source =
            createDesktopCaptureSource({QStringLiteral("0"), {}, SourceKind::Screen, {}}, std::nullopt);
        // Plain "ours" and its -vp8 and -vp9 kinds keep the source as it is; for those two the
        // receiver decides the codec.
        if (m_variant == QLatin1String("ours-bytes") || m_variant == QLatin1String("ours-srcdamage"))
            source = std::make_unique<VariantCaptureSource>(std::move(source), m_variant == QLatin1String("ours-srcdamage"));
        // The outcome arrives later through the callback, so start() returning true means only
        // that sharing was begun. A failure ends the event loop with code 1.
        m_sender.start(std::move(source),
                       [](bool ok) {
                           if (!ok)
                               qApp->exit(1);
                       });
        return true;
    }
    void onSignal(const Json &data) override
    {
        m_sender.onSignal(m_plainSignals ? fromPage(data) : test::signalFromReceiver(data));
    }

private:
    QString m_variant;
    bool m_plainSignals;
    RtcSender m_sender;
};

class BareSender final : public SenderUnderTest
{
public:
    // codec: "" (H.264), "vp8" or "vp9".
    BareSender(const QString &localAddress, QSize size, const QString &codec)
        : m_localAddress(localAddress), m_size(size), m_codec(codec)
    {
    }
    ~BareSender() override
    {
        // m_pipeline is null if start() was never called or the description could not be parsed.
        // The pipeline is brought to NULL first, which stops its streaming threads before the
        // references are given up.
        if (m_pipeline) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_webrtc);
            gst_object_unref(m_pipeline);
        }
    }

    bool start() override
    {
        // The filters named "rate" and "size" are the ones changeQuality() looks up later. The
        // queue holds two frames and drops the older ones when the encoder falls behind, so a slow
        // encoder loses frames instead of building up delay.
        const QString description = QStringLiteral(
            "ximagesrc use-damage=false show-pointer=true ! capsfilter name=rate caps=video/x-raw,framerate=30/1"
            " ! queue max-size-buffers=2 max-size-bytes=0 max-size-time=0 leaky=downstream ! videoscale"
            " ! videoconvert n-threads=2 ! capsfilter name=size caps=video/x-raw,format=I420,width=%1,height=%2,"
            "framerate=30/1 ! %3 ! webrtcbin name=w bundle-policy=max-bundle latency=0")
            .arg(m_size.width()).arg(m_size.height()).arg(encoderDescription());
        std::cerr << "bare pipeline: gst-launch-1.0 " << description.toStdString() << "\n";
        GError *error = nullptr;
        m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
        if (!m_pipeline) {
            std::cerr << "bare: " << (error ? error->message : "no pipeline") << "\n";
            g_clear_error(&error);
            return false;
        }
        m_webrtc = gst_bin_get_by_name(GST_BIN(m_pipeline), "w");
        // webrtcbin exposes its ICE object, and that in turn the libnice agent. Each
        // g_object_get() hands over a reference, which is why both are released below.
        GObject *ice = nullptr;
        NiceAgent *agent = nullptr;
        g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
        if (ice)
            g_object_get(ice, "agent", &agent, nullptr);
        if (agent) {
            g_object_set(agent, "upnp", FALSE, "ice-tcp", FALSE, nullptr);
            NiceAddress address;
            nice_address_init(&address);
            // With an address added, libnice gathers candidates on that one instead of on every
            // interface. It has to happen before the pipeline plays and negotiation begins. Text
            // that doesn't parse as an address is ignored, leaving all interfaces in use.
            if (nice_address_set_from_string(&address, m_localAddress.toUtf8().constData()))
                nice_agent_add_local_address(agent, &address);
            g_object_unref(agent);
        }
        if (ice)
            g_object_unref(ice);
        // Connected before the pipeline plays, so that the first request to negotiate isn't
        // missed.
        g_signal_connect(m_webrtc, "on-negotiation-needed", G_CALLBACK(onNegotiationNeeded), this);
        g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), this);
        return gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    void onSignal(const Json &data) override
    {
        if (data["type"] == "answer") {
            GstSDPMessage *sdp = nullptr;
            gst_sdp_message_new_from_text(data["sdp"].get<std::string>().c_str(), &sdp);
            // The description takes over the parsed SDP, so freeing the description frees both.
            GstWebRTCSessionDescription *answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
            g_signal_emit_by_name(m_webrtc, "set-remote-description", answer, nullptr);
            gst_webrtc_session_description_free(answer);
        } else if (data["type"] == "candidate") {
            g_signal_emit_by_name(m_webrtc, "add-ice-candidate", data["sdpMLineIndex"].get<guint>(),
                                  data["candidate"].get<std::string>().c_str());
        }
    }

    // Only the caps change; the encoder keeps the bitrate and other settings that start() gave it.
    // The frame rate goes into both filters because no element between them converts it, and
    // differing values would fail to negotiate.
    void changeQuality(int width, int height, int fps) override
    {
        setCaps("rate", QStringLiteral("video/x-raw,framerate=%1/1").arg(fps));
        setCaps("size", QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1")
                            .arg(width).arg(height).arg(fps));
    }

private:
    // The encoder, payloader and RTP caps.
    QString encoderDescription() const
    {
        if (m_codec.isEmpty())
            return QStringLiteral(
                "x264enc tune=zerolatency speed-preset=superfast bframes=0 threads=4 key-int-max=120"
                " vbv-buf-capacity=300 bitrate=5000 option-string=scenecut=0 ! video/x-h264,profile=constrained-baseline"
                " ! rtph264pay config-interval=-1 mtu=1200 pt=96 aggregate-mode=zero-latency"
                " ! application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000");
        const bool vp8 = m_codec == QLatin1String("vp8");
        // The settings come from the same functions as the session's, so a comparison shows the
        // cost of the pipeline around the encoder and not of different tuning.
        const VpxSettings v = vpxSettingsFor(vp8, m_size);
        const VpxPayloaderSettings p;
        const QString perCodec = vp8 ? QStringLiteral("token-partitions=%1").arg(1 << v.tokenPartitions) // by its nick, the count
                                     : QStringLiteral("tile-columns=%1 row-mt=%2").arg(v.tileColumns)
                                           .arg(v.rowMultithreading ? QStringLiteral("true") : QStringLiteral("false"));
        const int payload = vp8 ? 97 : 98;
        // Each arg() replaces every occurrence of the lowest number left, so the codec name fills
        // both the encoder and the payloader, and the payload type both places marked %15. The
        // calls must therefore stay in the order of the numbers.
        return QStringLiteral("%1enc deadline=%2 end-usage=%3 cpu-used=%4 threads=%5 error-resilient=%6 "
                              "lag-in-frames=%7 keyframe-max-dist=%8 buffer-size=%9 buffer-initial-size=%10 "
                              "buffer-optimal-size=%11 %12 target-bitrate=5000000"
                              " ! rtp%1pay mtu=%13 picture-id-mode=%14 pt=%15"
                              " ! application/x-rtp,media=video,encoding-name=%16,payload=%15,clock-rate=90000")
            .arg(m_codec).arg(v.deadline).arg(QLatin1String(v.endUsage)).arg(v.cpuUsed).arg(v.threads)
            .arg(QLatin1String(v.errorResilient)).arg(v.lagInFrames).arg(v.keyframeMaxDist).arg(v.bufferSizeMs)
            .arg(v.bufferInitialSizeMs).arg(v.bufferOptimalSizeMs).arg(perCodec).arg(p.mtu)
            .arg(QLatin1String(p.pictureIdMode)).arg(payload).arg(m_codec.toUpper());
    }

    // The name must be that of a filter in the description, "rate" or "size". The element keeps
    // its own reference to the caps, so both references held here are released.
    void setCaps(const char *name, const QString &text)
    {
        GstElement *filter = gst_bin_get_by_name(GST_BIN(m_pipeline), name);
        GstCaps *caps = gst_caps_from_string(text.toUtf8().constData());
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        gst_object_unref(filter);
    }

    template <typename F>
    void toMain(F &&work)
    {
        // The callbacks below may run on GStreamer's threads, while the signalling socket belongs
        // to the main thread. Queuing on the application object moves the work there.
        QMetaObject::invokeMethod(qApp, std::forward<F>(work), Qt::QueuedConnection);
    }

    static void onNegotiationNeeded(GstElement *webrtc, gpointer data)
    {
        // The promise calls onOfferCreated() when the offer is ready, so nothing waits here. That
        // function releases the promise.
        GstPromise *promise = gst_promise_new_with_change_func(onOfferCreated, data, nullptr);
        g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
    }
    static void onOfferCreated(GstPromise *promise, gpointer data)
    {
        auto *self = static_cast<BareSender *>(data);
        GstWebRTCSessionDescription *offer = nullptr;
        // An interrupted promise has no reply; `offer` then stays null and nothing is sent.
        if (const GstStructure *reply = gst_promise_get_reply(promise))
            gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
        gst_promise_unref(promise);
        if (!offer)
            return;
        g_signal_emit_by_name(self->m_webrtc, "set-local-description", offer, nullptr);
        gchar *text = gst_sdp_message_as_text(offer->sdp);
        // The JSON object copies the text, so the original can be freed before the queued send
        // runs. The candidate string in onIceCandidate() is copied for the same reason.
        const Json signal{{"type", "offer"}, {"sdp", text}};
        g_free(text);
        gst_webrtc_session_description_free(offer);
        self->toMain([self, signal] { self->sendSignal(signal); });
    }
    static void onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
    {
        auto *self = static_cast<BareSender *>(data);
        const Json signal{{"type", "candidate"}, {"candidate", candidate}, {"sdpMLineIndex", mline}};
        self->toMain([self, signal] { self->sendSignal(signal); });
    }

    QString m_localAddress;
    QSize m_size;
    QString m_codec;
    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
};

// The threads' shares of a core over the window, largest first.
Json threadShares(const std::map<std::string, double> &before, double seconds)
{
    // ordered_json keeps keys in the order they were added, so the order from busiestThreads()
    // survives into the printed line. Shares are rounded to three places: 0.12345 becomes 0.123.
    Json out = Json::object();
    for (const auto &[share, name] : busiestThreads(before, seconds))
        out[name] = std::round(share * 1000.0) / 1000.0;
    return out;
}

int runSender(const QString &kind, const QString &receiver, quint16 port, const QString &localAddress,
              bool plainSignals)
{
    gst_init(nullptr, nullptr);
    // Opened only to learn the screen's size, which the bare pipeline's caps and the receiver's
    // barcode scale depend on.
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "send: no X display\n";
        return 1;
    }
    const QSize screen(DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
    XCloseDisplay(display);

    std::unique_ptr<SenderUnderTest> sender;
    // The part after the first dash is the codec: "bare" gives an empty string, meaning H.264, and
    // "bare-vp8" gives "vp8". The other senders get the whole kind, since it also selects the
    // capture variant.
    if (kind.startsWith(QLatin1String("bare")))
        sender = std::make_unique<BareSender>(localAddress, screen, kind.section(QLatin1Char('-'), 1));
    else
        sender = std::make_unique<OurSender>(localAddress, kind, plainSignals);
    QTcpSocket socket;
    Link link;
    link.attach(&socket);
    sender->sendSignal = [&](const Json &data) { link.send({{"t", "signal"}, {"data", data}}); };
    double cpuAt = 0;
    int64_t wallAt = 0;
    std::map<std::string, double> threadsAt;
    link.onMessage = [&](const Json &message) {
        const std::string type = message.value("t", std::string());
        if (type == "signal") {
            sender->onSignal(message["data"]);
        } else if (type == "measure") {
            // Baselines for the window. On "measured" they are subtracted and divided by the
            // elapsed time, giving the average number of cores in use: 7.5 CPU seconds over 10
            // seconds is 0.75.
            cpuAt = cpuSeconds();
            threadsAt = threadCpuSeconds();
            wallAt = nowMs();
        } else if (type == "measured") {
            const double seconds = double(nowMs() - wallAt) / 1000.0;
            const auto [rss, peak] = residentMb();
            link.send({{"t", "cpu"}, {"value", seconds > 0 ? (cpuSeconds() - cpuAt) / seconds : 0.0},
                       {"rssMb", rss}, {"peakRssMb", peak}, {"threads", threadShares(threadsAt, seconds)}});
        } else if (type == "quality") {
            sender->changeQuality(message["width"], message["height"], message["fps"]);
        } else if (type == "bye") {
            qApp->exit(0);
        }
    };
    link.onClosed = [] { qApp->exit(0); };
    // The receiver may still be starting on a loaded machine.
    for (int attempt = 0; attempt < 60 && socket.state() != QAbstractSocket::ConnectedState; ++attempt) {
        socket.connectToHost(receiver, port);
        if (!socket.waitForConnected(1000)) {
            // Puts the socket back into the unconnected state so that connectToHost() can be
            // called again. With up to 1 second of waiting and half a second of sleep, 60 attempts
            // last about 90 seconds at most.
            socket.abort();
            QThread::msleep(500);
        }
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        std::cerr << "send: cannot reach the receiver\n";
        return 1;
    }
    // The program makes its DTLS certificate at start-up, long before a
    // person presses Share; so does the rig, for both senders.
    if (GstElement *dtls = gst_element_factory_make("dtlsdec", nullptr))
        gst_object_unref(dtls);
    // The session's log on stderr, timed from Share, for a breakdown of the
    // first-frame figure (kept with QUORVEL_RIG_KEEP=1).
    static int64_t sharedAt = 0;
    // Static because the log sink captures nothing, and so that the value still exists if
    // something is logged after this function has returned.
    sharedAt = nowMs();
    addLogSink([](const LogRecord &record) {
        if (record.level >= LogLevel::Info)
            std::cerr << "+" << (record.time.toMSecsSinceEpoch() - sharedAt) << " ms " << record.message.toStdString()
                      << "\n";
    });
    // Share pressed.
    link.send({{"t", "share"}, {"ms", sharedAt}, {"screenWidth", screen.width()}, {"kind", kind.toStdString()}});
    // Started after "share" is on its way, so the receiver knows the kind and screen width before
    // the first signal, and the sender's own start-up counts towards the first-frame time.
    if (!sender->start())
        return 1;
    const int code = qApp->exec();
    // Destroyed here on purpose: `sender` is declared before `link`, so at the end of the scope it
    // would outlive the link that its sendSignal refers to.
    sender.reset();
    return code;
}

} // namespace

// The first argument picks the role and the argument count must fit it; anything else prints the
// usage and returns 2. The scene role is handled before any Qt application exists, as it uses Xlib
// alone.
int main(int argc, char **argv)
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (arguments.value(0) == QLatin1String("scene"))
        return runScene(arguments.value(1) == QLatin1String("still"));
    // Has to come before other Xlib calls in the process, since capture uses X from more than one
    // thread. runScene() makes the call for itself.
    XInitThreads();
    if (arguments.value(0) == QLatin1String("receive") && arguments.size() == 4) {
        QCoreApplication app(argc, argv);
        return runReceiver(arguments[1], quint16(arguments[2].toUInt()), arguments[3].toInt());
    }
    if (arguments.value(0) == QLatin1String("receive-chromium") && arguments.size() == 4) {
        QCoreApplication app(argc, argv);
        return runChromiumReceiver(arguments[1], quint16(arguments[2].toUInt()), arguments[3].toInt());
    }
    if (arguments.value(0) == QLatin1String("send") && (arguments.size() == 5 || arguments.size() == 6)) {
        // As the program's main() does (before this process has threads of its own).
        if (arguments[1].startsWith(QLatin1String("ours")))
            boundMallocArenas();
        // The platform plugin is chosen when QGuiApplication is constructed, so the variable must
        // be set before that. The sender shows no window of its own and reads the screen through
        // separate X connections.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return runSender(arguments[1], arguments[2], quint16(arguments[3].toUInt()), arguments[4],
                         arguments.value(5) == QLatin1String("plain"));
    }
    std::cerr << "usage: quorvel-media-rig scene [moving|still] | receive <address> <port> <seconds>"
                 " | receive-chromium <address> <port> <seconds>"
                 " | send ours|ours-bytes|ours-srcdamage|bare|ours-vp8|bare-vp8|ours-vp9|bare-vp9 <receiver address> "
                 "<port> <local address> [plain]\n";
    return 2;
}
