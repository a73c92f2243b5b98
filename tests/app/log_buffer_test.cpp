/*
 * Checks the way of a log line from record to shared file: formatLogRecord makes the text,
 * LogBuffer keeps a limited number of entries, writeLogBuffer joins them into a file, and
 * shareLogFile hands that file to a ShareSheet. One test uses the process-wide logger and its
 * buffer, which outlive it; the others that need a buffer build their own. The last test changes
 * PATH for the whole process and puts it back after each call.
 */
#include "base/log_buffer.h"
#include "base/log_share.h"
#include "log_capture.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quorvel;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, which the
    // empty-buffer check relies on.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class FakeShareSheet : public ShareSheet
{
public:
    // Succeeds unless a test replaces it; "dismissed" is the text that ends up in the closing Info
    // line of shareLogFile.
    Result result{true, QStringLiteral("dismissed"), {}};
    QStringList shared;
    Result shareFile(const QString &filePath, const QString &subject) override
    {
        // Path and subject are joined into one string, so a single list comparison checks both and
        // the number of calls.
        shared << filePath + u'|' + subject;
        return result;
    }
};

} // namespace

TEST(LogBuffer, KeepsTheNewestLinesUpToItsLimit)
{
    LogBuffer buffer;
    EXPECT_EQ(buffer.maxLines(), 1000);
    // One more than the limit: adding "1001" pushes out "1", which leaves "2" as the oldest.
    for (int i = 1; i <= 1001; ++i)
        buffer.add(QString::number(i));
    const QStringList lines = buffer.lines();
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines.first(), "2");
    EXPECT_EQ(lines.last(), "1001");

    // The copy does not follow later additions.
    buffer.add(QStringLiteral("later"));
    EXPECT_EQ(lines.last(), "1001");
}

TEST(LogBuffer, WritersOnManyThreadsNeverExceedTheLimit)
{
    LogBuffer buffer(100);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // `t` is captured by value because the loop goes on changing it. The buffer can be
        // captured by reference since all threads are joined before it goes out of scope.
        threads.emplace_back([&buffer, t] {
            for (int i = 0; i < 2000; ++i)
                buffer.add(QStringLiteral("%1-%2").arg(t).arg(i));
        });
    }
    for (auto &thread : threads)
        thread.join();
    const QStringList lines = buffer.lines();
    EXPECT_EQ(lines.size(), 100);
    // Each text is unique by thread and index, so 100 different entries out of 16000 additions
    // mean that none was stored twice.
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 100); // no line lost or doubled
}

TEST(LogBuffer, FormatsRecordsAsOneEntry)
{
    // Built without a zone, so it is local time, and the expected texts show the same clock time
    // wherever the test runs.
    const QDateTime time(QDate(2024, 3, 5), QTime(7, 8, 9, 42));
    // The last number adds three digits to the milliseconds: 42 ms and 7 give .042007, and without
    // it the time stops at .042. An error follows the message after a space, a stack trace starts
    // on a new line, and the logger's name is not printed.
    struct Case {
        LogRecord record;
        QString expected;
    } cases[] = {
        {{time, LogLevel::Info, "quorvel", "Track event: launch"},
         "2024-03-05 07:08:09.042 INFO Track event: launch"},
        {{time, LogLevel::Fine, "quorvel", "trace", {}, {}, 7},
         "2024-03-05 07:08:09.042007 FINE trace"},
        {{time, LogLevel::Severe, "quorvel", "Failed to share logs", "disk full", "#0 a\n#1 b"},
         "2024-03-05 07:08:09.042 SEVERE Failed to share logs disk full\n#0 a\n#1 b"},
        {{time, LogLevel::Warning, "TransmissionProcessor", "retry", {}, "#0 a"},
         "2024-03-05 07:08:09.042 WARNING retry\n#0 a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatLogRecord(c.record), c.expected);
}

TEST(LogBuffer, ProcessSinkAppliesTheRootLevelAndRoutesQtMessages)
{
    initLogging();
    LogBuffer &buffer = createLogBuffer();
    EXPECT_EQ(logBuffer(), &buffer);

    // Below the root level of INFO at this point, so it must not reach the buffer; the last checks
    // look for its absence.
    appLogger().fine(QStringLiteral("fine while INFO"));
    appLogger().info(QStringLiteral("info line"));
    setVerboseLogging(true);
    appLogger().fine(QStringLiteral("fine while verbose"));
    // The level belongs to the process, so it is set back for whatever runs after this test.
    setVerboseLogging(false);
    qWarning("a warning from Qt");
    qCritical("a critical from Qt");

    // Only the last four entries are compared, because this buffer is shared by the process and
    // may hold earlier lines.
    QStringList tail = buffer.lines().mid(buffer.lines().size() - 4);
    ASSERT_EQ(tail.size(), 4);
    EXPECT_TRUE(tail[0].endsWith(" INFO info line")) << tail[0].toStdString();
    EXPECT_TRUE(tail[1].endsWith(" FINE fine while verbose")) << tail[1].toStdString();
    EXPECT_TRUE(tail[2].endsWith(" WARNING a warning from Qt")) << tail[2].toStdString();
    EXPECT_TRUE(tail[3].endsWith(" SEVERE a critical from Qt")) << tail[3].toStdString();
    EXPECT_FALSE(buffer.lines().join('\n').contains("fine while INFO"));
    EXPECT_EQ(rootLogLevel(), LogLevel::Info);
}

TEST(LogExport, WritesLinesJoinedWithCrLfAndReplacesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    LogBuffer empty;
    // An empty buffer is no failure: it gives a file of zero bytes.
    ASSERT_TRUE(writeLogBuffer(&empty, path));
    EXPECT_EQ(readAll(path), QByteArray());

    LogBuffer buffer;
    buffer.add(QStringLiteral("one"));
    // The line break inside an entry stays a bare \n; CR LF goes only between entries, with none
    // after the last.
    buffer.add(QStringLiteral("two\nstack"));
    buffer.add(QStringLiteral("drei \u00e4"));
    ASSERT_TRUE(writeLogBuffer(&buffer, path));
    EXPECT_EQ(readAll(path), QByteArray("one\r\ntwo\nstack\r\ndrei \xc3\xa4"));

    // Shorter than what the file holds by now, so any bytes left over from the previous write
    // would show.
    LogBuffer shorter;
    shorter.add(QStringLiteral("x"));
    ASSERT_TRUE(writeLogBuffer(&shorter, path));
    EXPECT_EQ(readAll(path), QByteArray("x"));

    EXPECT_FALSE(writeLogBuffer(&buffer, dir.filePath("no/such/dir/out.txt")));
}

TEST(LogExport, SharesTheFileFromTheDocumentsFolder)
{
    QTemporaryDir documents;
    LogBuffer buffer;
    buffer.add(QStringLiteral("a"));
    buffer.add(QStringLiteral("b"));
    FakeShareSheet sheet;
    test::LogCapture log;

    ASSERT_TRUE(shareLogFile({&sheet, documents.path(), &buffer}));
    const QString path = QDir(documents.path()).filePath("quorvel-logs.txt");
    EXPECT_EQ(readAll(path), QByteArray("a\r\nb"));
    EXPECT_EQ(sheet.shared, QStringList{path + "|Quorvel logs"});
    // The path is logged before the sheet is asked, and the sheet's own answer is appended to the
    // last line.
    EXPECT_EQ(log.messages(LogLevel::Info),
              (QStringList{"Writing logs to " + path, "Sharing log file",
                           "Finish sharing the log file. dismissed"}));
}

TEST(LogExport, AFailedShareIsLoggedAndGivesFalseButKeepsTheFile)
{
    QTemporaryDir documents;
    LogBuffer buffer;
    buffer.add(QStringLiteral("kept"));
    FakeShareSheet sheet;
    // No folder is named in this result, which is why failure.folder is expected to be empty
    // below.
    sheet.result = {false, {}, QStringLiteral("sharing refused")};
    test::LogCapture log;

    LogShareFailure failure;
    EXPECT_FALSE(shareLogFile({&sheet, documents.path(), &buffer}, &failure));
    const QString path = QDir(documents.path()).filePath("quorvel-logs.txt");
    EXPECT_EQ(readAll(path), QByteArray("kept"));
    EXPECT_EQ(failure.error, "sharing refused");
    EXPECT_EQ(failure.file, path) << "the person learns where the file is";
    EXPECT_EQ(failure.folder, "") << "no folder failed to open";
    const auto records = log.records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().level, LogLevel::Severe);
    EXPECT_EQ(records.back().message, "Failed to share logs");
    EXPECT_EQ(records.back().error, "sharing refused");
    // A trace is recorded even though the sheet returned its error as a value and threw nothing.
    EXPECT_FALSE(records.back().stackTrace.isEmpty());
}

TEST(LogExport, AnUnusableDocumentsFolderFails)
{
    QTemporaryDir dir;
    // A plain file stands where a parent folder is needed, so "file/below" cannot be created,
    // whatever rights the user has.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogBuffer buffer;
    FakeShareSheet sheet;
    test::LogCapture log;
    LogShareFailure failure;
    EXPECT_FALSE(shareLogFile({&sheet, dir.filePath("file/below"), &buffer}, &failure));
    EXPECT_TRUE(sheet.shared.isEmpty());
    EXPECT_EQ(failure.error, "Unable to get application documents directory");
    EXPECT_EQ(failure.file, "") << "nothing was written";
    EXPECT_EQ(log.records().back().error, "Unable to get application documents directory");
}

// The Linux stand-in for the share sheet opens the folder with xdg-open and
// believes its exit status: a desktop without a file manager fails.
TEST(LogExport, TheFolderOpenerReportsWhatTheDesktopAnswered)
{
    struct Case {
        const char *what;
        const char *opener; // the xdg-open script's body; null: there is none
        bool ok;
    };
    // The sleeping opener stands for one that does not exit while its window is open; still
    // running counts as success. It calls /bin/sleep by its full path because PATH then holds only
    // the temporary folder.
    const Case cases[] = {
        {"a file manager took it", "exit 0", true},
        {"no file manager", "exit 3", false},
        {"no xdg-open at all", nullptr, false},
        {"an opener that shows the folder itself", "exec /bin/sleep 3", true},
    };
    const QByteArray path = qgetenv("PATH");
    for (const Case &c : cases) {
        // A new folder each round, so the case without a script finds no xdg-open left by the one
        // before.
        QTemporaryDir bin;
        if (c.opener) {
            QFile script(bin.filePath("xdg-open"));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QByteArray("#!/bin/sh\n") + c.opener + "\n");
            // Must be closed before it is run: Linux refuses to execute a file that is still open
            // for writing.
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", bin.path().toUtf8());
        QTemporaryDir documents;
        // The log file itself does not exist here; only its folder is opened, so the result
        // depends on the opener alone.
        const ShareSheet::Result result = FolderShareSheet().shareFile(documents.filePath("quorvel-logs.txt"), "s");
        // Restored before the checks, so later rounds and tests find their programs again.
        qputenv("PATH", path);
        EXPECT_EQ(result.ok, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(result.error, "Unable to open the folder " + documents.path()) << c.what;
            EXPECT_EQ(result.folder, documents.path()) << c.what;
        }
    }
}
