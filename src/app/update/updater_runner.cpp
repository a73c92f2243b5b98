/*
 * Runs an external program through QProcess, either waiting for its exit code or letting it go on
 * by itself. Both ways first refuse a path that is not absolute. A waiting run reports through its
 * callback exactly one of three ends: an exit code, a crash or a failed start.
 */
#include "app/update/updater_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace quorvel {
namespace {

// Only an absolute path is run: QProcess would search PATH for a bare name.
std::optional<QString> refuseRelative(const QString &program)
{
    if (QDir::isAbsolutePath(program))
        return std::nullopt;
    return QStringLiteral("the updater path \"%1\" is not absolute").arg(program);
}

} // namespace

bool ProcessUpdaterRunner::exists(const QString &program) const
{
    // A relative path counts as missing even if such a file lies in the current folder, in line
    // with what run() and startDetached() accept.
    const QFileInfo info(program);
    return info.isAbsolute() && info.isFile();
}

void ProcessUpdaterRunner::run(const QString &program, const QStringList &arguments,
                               std::function<void(UpdaterRunResult)> done)
{
    if (const auto refused = refuseRelative(program)) {
        done({std::nullopt, *refused});
        return;
    }
    auto *process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    // With the null device on all three streams the updater cannot wait for input, and its output
    // needs no reader.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Two handlers need the one callback, so they share it. Only one of them calls it, as a
    // process that failed to start does not emit finished().
    auto finish = std::make_shared<std::function<void(UpdaterRunResult)>>(std::move(done));
    connect(process, &QProcess::finished, this, [process, finish](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        // The exit code has no meaning after a crash, so it is not passed on.
        if (status == QProcess::CrashExit)
            (*finish)({std::nullopt, process->errorString()});
        else
            (*finish)({code, QString()});
    });
    connect(process, &QProcess::errorOccurred, this, [process, finish](QProcess::ProcessError error) {
        // A crash also reports finished(); only a failed start ends here.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        (*finish)({std::nullopt, process->errorString()});
    });
    // Started only after both connections are made, because a failed start may be reported from
    // within start().
    process->start();
}

std::optional<QString> ProcessUpdaterRunner::startDetached(const QString &program, const QStringList &arguments)
{
    if (const auto refused = refuseRelative(program))
        return refused;
    // A local object is enough: the detached program does not belong to it and lives on when it is
    // destroyed.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        return process.errorString();
    return std::nullopt;
}

} // namespace quorvel
