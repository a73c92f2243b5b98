/*
 * Asks Windows to extend the desktop by running its own display tool, and supplies the real system
 * functions that this needs. The switch checks the Windows directory, picks the first candidate
 * path that is a file, pauses, then starts the tool and logs how it ended. Each early exit still
 * calls the completion callback, at once and before the method returns, while a run that reaches
 * the tool calls it later from the event loop. Callers must therefore cope with both.
 */
#include "media/plugins/display_mode_switcher.h"

#include "base/logging.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace quorvel {

DisplaySwitchEnvironment DisplaySwitchEnvironment::system()
{
    DisplaySwitchEnvironment env;
    env.variable = [](const QString &name) -> std::optional<QString> {
        const QByteArray key = name.toLocal8Bit();
        // Keeps an unset variable (no value) apart from one that is set but empty (an empty
        // string).
        if (!qEnvironmentVariableIsSet(key.constData()))
            return std::nullopt;
        return qEnvironmentVariable(key.constData());
    };
    env.isFile = [](const QString &path) { return QFileInfo(path).isFile(); };
    env.run = [](const QString &program, const QStringList &arguments,
                 std::function<void(const DisplaySwitchRun &)> ended) {
        // Has no parent and outlives this call; whichever handler below reports the end also
        // deletes it, through deleteLater because it is still emitting a signal.
        auto *process = new QProcess;
        QObject::connect(process, &QProcess::finished, process, [process, ended](int code, QProcess::ExitStatus status) {
            DisplaySwitchRun run;
            // A crash has no meaningful exit code and is reported as -1 with an empty failure
            // text, so the switcher logs it as a failed exit, not as a program that could not be
            // run.
            run.exitCode = status == QProcess::NormalExit ? code : -1;
            run.standardOutput = QString::fromLocal8Bit(process->readAllStandardOutput());
            run.standardError = QString::fromLocal8Bit(process->readAllStandardError());
            process->deleteLater();
            ended(run);
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [process, ended](QProcess::ProcessError error) {
            // Only a failed start goes without a finished signal. A crash raises both signals, so
            // handling it here as well would call ended twice.
            if (error != QProcess::FailedToStart)
                return;
            DisplaySwitchRun run;
            run.exitCode = -1;
            run.failure = process->errorString();
            process->deleteLater();
            ended(run);
        });
        // An argument list: nothing passes through a shell.
        process->start(program, arguments);
    };
    env.wait = [](int ms, std::function<void()> then) { QTimer::singleShot(ms, std::move(then)); };
    return env;
}

WindowsDisplayModeSwitcher::WindowsDisplayModeSwitcher(DisplaySwitchEnvironment environment, QObject *parent)
    : DisplayModeSwitcher(parent), m_env(std::move(environment))
{
}

QStringList WindowsDisplayModeSwitcher::candidatePaths(const QString &systemRoot)
{
    // Sysnative exists only for 32-bit processes on 64-bit Windows, where System32 is redirected
    // to SysWOW64. Trying it first gives such a process the native tool; others do not find it and
    // go on to System32.
    return {systemRoot + QStringLiteral("\\Sysnative\\DisplaySwitch.exe"),
            systemRoot + QStringLiteral("\\System32\\DisplaySwitch.exe"),
            systemRoot + QStringLiteral("\\SysWOW64\\DisplaySwitch.exe")};
}

void WindowsDisplayModeSwitcher::switchDisplayModeToExtend(std::function<void()> done)
{
    // Lets the paths below finish without testing for an empty callback each time.
    auto finish = [done] {
        if (done)
            done();
    };
    const std::optional<QString> root = m_env.variable(QStringLiteral("SystemRoot"));
    if (!root || root->isEmpty()) {
        appLogger().warning(QStringLiteral("SystemRoot environment variable missing; skipping display mode switch."));
        finish();
        return;
    }
    // Only a drive-rooted Windows directory: a relative or odd value would
    // make the candidates point wherever the process happens to stand.
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:\\\\[^\\\\/:*?\"<>|]"));
    // The pattern is anchored only at the start: "C:\Windows" passes, while "Windows", "C:\" and
    // "\\host\share" fail. Since it does not look at the rest, ".." is tested separately;
    // "C:\Windows\..\Temp" matches the pattern but is refused.
    if (!driveRoot.match(*root).hasMatch() || root->contains(QStringLiteral(".."))) {
        appLogger().warning(QStringLiteral("SystemRoot is not an absolute Windows directory; skipping display mode "
                                           "switch."));
        finish();
        return;
    }
    QString found;
    for (const QString &candidate : candidatePaths(*root)) {
        if (m_env.isFile(candidate)) {
            found = candidate;
            break;
        }
    }
    if (found.isEmpty()) {
        appLogger().warning(
            QStringLiteral("DisplaySwitch.exe not found in candidate locations; skipping display mode switch."));
        finish();
        return;
    }
    appLogger().info(QStringLiteral("Using DisplaySwitch path: ") + found);
    // The wait is not tied to this object, which may be destroyed during the pause. The guarded
    // pointer turns null then, and the callback still runs.
    QPointer<WindowsDisplayModeSwitcher> self(this);
    m_env.wait(kSettleMs, [self, found, finish] {
        if (!self) {
            finish();
            return;
        }
        // The result handler captures only the callback, not the switcher, so it works even if the
        // switcher is destroyed while the tool runs.
        self->m_env.run(found, {QStringLiteral("/extend")}, [finish](const DisplaySwitchRun &run) {
            // Failure text is tested first, because it means that the program did not start and
            // the exit code says nothing.
            if (!run.failure.isEmpty())
                appLogger().severe(QStringLiteral("Error while switching display mode to extend"), run.failure);
            else if (run.exitCode == 0)
                appLogger().info(QStringLiteral("DisplaySwitch.exe succeeded: ") + run.standardOutput);
            else
                appLogger().warning(QStringLiteral("DisplaySwitch.exe failed (exit %1): %2")
                                        .arg(run.exitCode)
                                        .arg(run.standardError));
            finish();
        });
    });
}

} // namespace quorvel
