#pragma once
// Switches the desktop to the extended mode once a virtual display has been
// added, so that the new monitor extends the desktop rather than mirroring
// it. The operation reports nothing back: every outcome is a log line.
//
// WindowsDisplayModeSwitcher is the Windows form: it finds the system's
// "DisplaySwitch.exe" under the Windows directory ("SystemRoot") and runs it
// with the single argument "/extend", as an argument list and never through a
// shell. It reaches the environment, the file system, the clock and the
// process through DisplaySwitchEnvironment, so it is tested anywhere.
// createDisplayModeSwitcher() gives this platform's switcher.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class DisplayModeSwitcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // `done` runs once the switch has been tried, whatever came of it.
    virtual void switchDisplayModeToExtend(std::function<void()> done) = 0;
};

struct DisplaySwitchRun {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
    // Not empty when the program could not be run at all.
    QString failure;
};

struct DisplaySwitchEnvironment {
    std::function<std::optional<QString>(const QString &name)> variable;
    std::function<bool(const QString &path)> isFile;
    // Runs the program with the arguments and reports how it ended.
    std::function<void(const QString &program, const QStringList &arguments,
                       std::function<void(const DisplaySwitchRun &)> ended)>
        run;
    // Runs `then` after the given milliseconds.
    std::function<void(int ms, std::function<void()> then)> wait;

    // The process's own environment, file system, timers and QProcess.
    static DisplaySwitchEnvironment system();
};

class WindowsDisplayModeSwitcher final : public DisplayModeSwitcher
{
    Q_OBJECT
public:
    // The pause between finding the tool and running it.
    static constexpr int kSettleMs = 1000;

    explicit WindowsDisplayModeSwitcher(DisplaySwitchEnvironment environment, QObject *parent = nullptr);

    // The places looked at, in order, for a Windows directory.
    static QStringList candidatePaths(const QString &systemRoot);

    void switchDisplayModeToExtend(std::function<void()> done) override;

private:
    DisplaySwitchEnvironment m_env;
};

// This platform's switcher. On Linux it checks that the virtual RandR monitor
// has an area of its own (extends, not mirrors, the desktop) and logs it.
std::unique_ptr<DisplayModeSwitcher> createDisplayModeSwitcher();

} // namespace quorvel
