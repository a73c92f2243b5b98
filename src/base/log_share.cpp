#include "base/log_share.h"

#include "base/log_buffer.h"
#include "base/logging.h"
#include "base/stack_trace.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>

namespace quorvel {
namespace {

struct ExportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString &why) { throw ExportError(why.toStdString()); }

QString documentsFolder(const QString &given)
{
    const QString dir = given.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : given;
    if (dir.isEmpty() || !QDir().mkpath(dir))
        fail(QStringLiteral("Unable to get application documents directory"));
    return dir;
}

} // namespace

ShareSheet::Result FolderShareSheet::shareFile(const QString &filePath, const QString &subject)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    appLogger().info(QStringLiteral("Share sheet stand-in: no share sheet on this platform; "
                                    "opening the folder of \"%1\" (%2)")
                         .arg(subject, folder));
    // xdg-open ends at once when a file manager took the folder and with a
    // failure status when none can; one that is still running after a moment
    // shows the folder itself.
    auto *opener = new QProcess;
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            opener->deleteLater();
    });
    opener->start(QStringLiteral("xdg-open"), {folder});
    if (!opener->waitForFinished(2000) && opener->state() == QProcess::Running)
        return {true, QStringLiteral("success"), {}}; // it ends, and goes, by itself
    if (opener->error() == QProcess::FailedToStart || opener->exitStatus() != QProcess::NormalExit ||
        opener->exitCode() != 0)
        return {false, {}, QStringLiteral("Unable to open the folder %1").arg(folder), folder};
    return {true, QStringLiteral("success"), {}};
}

bool shareLogFile(const LogExport &options, LogShareFailure *failure)
{
    QString written;
    QString unopenedFolder;
    try {
        const QString path = QDir(documentsFolder(options.documentsDir))
                                 .filePath(QString::fromLatin1(kLogExportFileName));
        appLogger().info(QStringLiteral("Writing logs to ") + path);
        const LogBuffer *buffer = options.buffer ? options.buffer : logBuffer();
        QString error;
        if (!writeLogBuffer(buffer, path, &error))
            fail(error);
        written = path;
        appLogger().info(QStringLiteral("Sharing log file"));
        FolderShareSheet folderSheet;
        ShareSheet &sheet = options.shareSheet ? *options.shareSheet : folderSheet;
        const ShareSheet::Result result = sheet.shareFile(path, QStringLiteral("Quorvel logs"));
        if (!result.ok) {
            unopenedFolder = result.folder;
            fail(result.error);
        }
        appLogger().info(QStringLiteral("Finish sharing the log file. ") + result.status);
        return true;
    } catch (const std::exception &e) {
        const QString why = QString::fromStdString(e.what());
        appLogger().severe(QStringLiteral("Failed to share logs"), why, currentStackTrace());
        if (failure)
            *failure = {why, unopenedFolder, written};
        return false;
    }
}

} // namespace quorvel
