// The real program's resident memory while it shares the first screen with
// the reference receiver (its media side decoding), and over present-stop
// cycles. The program runs as main() starts it (two malloc arenas, Qt
// Quick's software backend under Xvfb) and is driven through the X server,
// like the whole-program tests; each cycle is a person's whole road: code,
// Next, Share, the first screen, Share, frames at the receiver, Stop.
// Prints figures only; it asserts nothing about them.
//   as root: scripts/with-xvfb build/bench/media/quorvel-program-streaming-rss
//   QUORVEL_BENCH_CYCLES (default 150), QUORVEL_BENCH_STREAM_SECONDS (default 15)
#include "base/malloc_arenas.h"
#include "process_cpu.h"
#include "process_counts.h"
#include "whole_app_test.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace quorvel::test;
using quorvel::bench::cpuSeconds;

namespace {

// As the program's main() does, before any thread exists.
const bool arenasBounded = quorvel::boundMallocArenas();

double mb(qint64 bytes) { return double(bytes) / (1 << 20); }

// Lets the program's event loop run for a while, blocked between events as
// in its own main loop (the harness's polling wait would add its own CPU).
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The threads that used the most CPU since `before`, in core-s/s.
QString busiestThreadsText(const std::map<std::string, double> &before, double seconds)
{
    QStringList out;
    for (const auto &[share, name] : quorvel::bench::busiestThreads(before, seconds))
        out << QStringLiteral("%1 %2").arg(QString::fromStdString(name)).arg(share, 0, 'f', 3);
    return out.join(QStringLiteral(", "));
}

double peakResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("?");
}

// Where the resident memory is: /proc/self/smaps summed by what is mapped
// (a library, the heap, anonymous memory, shared-memory images), largest first.
void printResidentBreakdown()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    std::map<QString, qint64> byMapping;
    std::vector<std::pair<qint64, qint64>> anonymous; // resident, size of each anonymous mapping
    QString current;
    qint64 currentSize = 0;
    static const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ \\S+ \\S+ \\S+ \\S+\\s*(.*)$"));
    for (const QByteArray &raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        const auto match = header.match(line);
        if (match.hasMatch()) {
            const QStringList range = line.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('-'));
            currentSize = range.value(1).toLongLong(nullptr, 16) - range.value(0).toLongLong(nullptr, 16);
            QString name = match.captured(1).trimmed();
            if (name.isEmpty())
                name = QStringLiteral("[anonymous]");
            else if (name.startsWith(QLatin1String("/SYSV")))
                name = QStringLiteral("[System V shared memory: capture images]");
            else if (name.contains(QLatin1String("/memfd:")))
                name = QStringLiteral("[memfd]");
            current = name.section(QLatin1Char('/'), -1);
        } else if (line.startsWith(QLatin1String("Rss:"))) {
            const qint64 resident =
                line.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong() * 1024;
            byMapping[current] += resident;
            if (current == QLatin1String("[anonymous]") && resident > 0)
                anonymous.emplace_back(resident, currentSize);
        }
    }
    std::vector<std::pair<qint64, QString>> sorted;
    for (const auto &[name, bytes] : byMapping)
        sorted.emplace_back(bytes, name);
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("| mapping | resident MB |\n|---|---|\n");
    for (std::size_t i = 0; i < std::min<std::size_t>(sorted.size(), 16); ++i)
        std::printf("| %s | %.1f |\n", qPrintable(sorted[i].second), mb(sorted[i].first));
    // The anonymous memory by the size of its mappings: frame buffers of
    // one size, thread stacks (8 MB each), the allocator's arena heaps (64 MB).
    std::map<qint64, std::pair<int, qint64>> bySize; // size in 64 KB steps -> count, resident
    for (const auto &[resident, size] : anonymous) {
        auto &entry = bySize[(size + 65535) / 65536 * 65536];
        ++entry.first;
        entry.second += resident;
    }
    std::vector<std::pair<qint64, std::pair<qint64, int>>> bigOnes;
    for (const auto &[size, entry] : bySize)
        bigOnes.push_back({entry.second, {size, entry.first}});
    std::sort(bigOnes.rbegin(), bigOnes.rend());
    std::printf("\n| anonymous mappings of size (MB) | count | resident MB |\n|---|---|---|\n");
    for (std::size_t i = 0; i < std::min<std::size_t>(bigOnes.size(), 8); ++i)
        std::printf("| %.2f | %d | %.1f |\n", mb(bigOnes[i].second.first), bigOnes[i].second.second, mb(bigOnes[i].first));
    std::fflush(stdout);
}

class ProgramStreamingRss : public WholeAppTest
{
protected:
    // The most frames the receiver reported decoded in its "media" lines
    // from line `from` on (its count starts afresh with every session).
    int framesDecodedSince(int from) const
    {
        static const QRegularExpression frames(QStringLiteral("\\bframes=(\\d+)"));
        const QStringList lines = receiver->lines();
        int most = 0;
        for (int i = from; i < lines.size(); ++i) {
            if (lines[i].startsWith(QLatin1String("media ")))
                most = std::max(most, frames.match(lines[i]).captured(1).toInt());
        }
        return most;
    }

    // Code, Next, Share, the first screen, Share; frames arriving.
    void share()
    {
        ASSERT_NO_FATAL_FAILURE(enterCodeAndPassword(QStringLiteral("1234")));
        AppDriver &ui = app->driver();
        ASSERT_TRUE(ui.click(nextButton));
        ASSERT_TRUE(ui.waitForItem(QStringLiteral("v3_qa_select_role_share"), 20000));
        ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_select_role_share")));
        ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("ScreenSourcePage"), 20000));
        const QString screenTile = QStringLiteral("v3_qa_select_screen_source_name_Screen 1");
        ASSERT_TRUE(ui.waitForItem(screenTile, 20000));
        ASSERT_TRUE(ui.click(screenTile));
        ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_select_screen_share")));
        const int from = int(receiver->lines().size());
        ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("SharingPage"), 30000));
        // A still screen sends a frame a second: three frames are enough.
        ASSERT_TRUE(waitFor([&] { return framesDecodedSince(from) >= 3; }, 30000)) << receiver->output().toStdString();
    }

    void stop()
    {
        AppDriver &ui = app->driver();
        ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_sharing_stop")));
        ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("MainPage"), 20000));
    }
};

TEST_F(ProgramStreamingRss, StreamingAndPresentStopCycles)
{
    const int cycles = qEnvironmentVariableIsSet("QUORVEL_BENCH_CYCLES")
        ? qEnvironmentVariableIntValue("QUORVEL_BENCH_CYCLES") : 150;
    const int streamSeconds = qEnvironmentVariableIsSet("QUORVEL_BENCH_STREAM_SECONDS")
        ? qEnvironmentVariableIntValue("QUORVEL_BENCH_STREAM_SECONDS") : 15;
    std::printf("malloc arenas bounded: %s\n", arenasBounded ? "yes" : "no");
    ASSERT_NO_FATAL_FAILURE(startReceiver({}, QStringLiteral(QUORVEL_MEDIA_RECEIVER_PROGRAM)));
    QThread::sleep(3);
    QCoreApplication::processEvents();
    std::printf("idle on the main page: %.0f MB resident, %d threads (load %s)\n", mb(residentBytes()),
                threadCount(), qPrintable(loadAverage()));

    ASSERT_NO_FATAL_FAILURE(share());
    // The program's own sharing page is what the shared screen shows: a still
    // screen but for the sharing time counting the seconds.
    const double cpuBefore = cpuSeconds();
    const auto threadsBefore = quorvel::bench::threadCpuSeconds();
    QElapsedTimer still;
    still.start();
    runEventLoopFor(streamSeconds * 1000);
    const double stillSeconds = double(still.elapsed()) / 1000.0;
    std::printf("sharing its own sharing page for %d s: %.3f core-s/s, %.0f MB resident (load %s)\n"
                "  busiest threads: %s\n",
                streamSeconds, (cpuSeconds() - cpuBefore) / stillSeconds, mb(residentBytes()),
                qPrintable(loadAverage()), qPrintable(busiestThreadsText(threadsBefore, stillSeconds)));
    // Moving content over the whole screen (the media rig's scene, above the
    // program's window) while the figure is taken; gone before Stop is clicked.
    QProcess scene;
    scene.start(QStringLiteral(QUORVEL_MEDIA_RIG_PROGRAM), {QStringLiteral("scene"), QStringLiteral("moving")});
    ASSERT_TRUE(scene.waitForStarted(10000));
    const int from = int(receiver->lines().size());
    runEventLoopFor(streamSeconds * 1000);
    const int moving = framesDecodedSince(from);
    std::printf("streaming the 1920x1080 screen, moving, for %d s (%d frames decoded): %.0f MB resident, %.0f MB peak,"
                " %d threads (load %s)\n",
                streamSeconds, moving, mb(residentBytes()), peakResidentMb(), threadCount(), qPrintable(loadAverage()));
    printResidentBreakdown();
    scene.kill();
    scene.waitForFinished(5000);
    ASSERT_NO_FATAL_FAILURE(stop());
    // The pipeline plays on for up to a second after Stop (the last control
    // message leaves first).
    waitFor([] { return false; }, 2000);

    std::printf("| cycles | RSS MB on the main page | threads | load |\n|---|---|---|---|\n");
    std::printf("| 1 | %.0f | %d | %s |\n", mb(residentBytes()), threadCount(), qPrintable(loadAverage()));
    std::fflush(stdout);
    for (int cycle = 2; cycle <= cycles; ++cycle) {
        ASSERT_NO_FATAL_FAILURE(share()) << "cycle " << cycle;
        ASSERT_NO_FATAL_FAILURE(stop()) << "cycle " << cycle;
        if (cycle % 10 == 0 || cycle == cycles) {
            waitFor([] { return false; }, 2000);
            std::printf("| %d | %.0f | %d | %s |\n", cycle, mb(residentBytes()), threadCount(),
                        qPrintable(loadAverage()));
            std::fflush(stdout);
        }
    }
    printResidentBreakdown();
}

} // namespace
