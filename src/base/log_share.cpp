#include "base/log_share.h"

#include "base/log_buffer.h"
#include "base/logging.h"
#include "base/stack_trace.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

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
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return {false, {}, QStringLiteral("Unable to open the folder %1").arg(folder)};
    return {true, QStringLiteral("success"), {}};
}

bool shareLogFile(const LogExport &options)
{
    try {
        const QString path = QDir(documentsFolder(options.documentsDir))
                                 .filePath(QString::fromLatin1(kLogExportFileName));
        appLogger().info(QStringLiteral("Writing logs to ") + path);
        const LogBuffer *buffer = options.buffer ? options.buffer : logBuffer();
        QString error;
        if (!writeLogBuffer(buffer, path, &error))
            fail(error);
        appLogger().info(QStringLiteral("Sharing log file"));
        FolderShareSheet folderSheet;
        ShareSheet &sheet = options.shareSheet ? *options.shareSheet : folderSheet;
        const ShareSheet::Result result = sheet.shareFile(path, QStringLiteral("Quorvel logs"));
        if (!result.ok)
            fail(result.error);
        appLogger().info(QStringLiteral("Finish sharing the log file. ") + result.status);
        return true;
    } catch (const std::exception &e) {
        appLogger().severe(QStringLiteral("Failed to share logs"), QString::fromStdString(e.what()),
                           currentStackTrace());
        return false;
    }
}

} // namespace quorvel
