#pragma once
// The program's one path for errors nobody handled: the crash report first,
// then the WARNING "Unhandled exception" with the error and its stack trace.
// Exceptions are caught at each dispatch boundary (runGuarded, and
// GuardedApplication for everything the event loop delivers); std::terminate
// ends there too before the process aborts.

#include <QGuiApplication>
#include <QString>

#include <exception>
#include <functional>

namespace quorvel {

// Where onUncaughtError captures the crash report (the crash-report client).
class CrashReportSink
{
public:
    virtual ~CrashReportSink() = default;
    // Returns once the report has been captured.
    virtual void captureCrashReport(const QString &error, const QString &stackTrace) = 0;
};

// Nothing is captured while null.
void setCrashReportSink(CrashReportSink *sink);

// On by default. The overlay annotation engine turns it off: its handler only
// captures the crash report, with no log line.
void setUncaughtErrorLogging(bool on);

void onUncaughtError(const QString &error, const QString &stackTrace);
// onUncaughtError for the exception being handled, with the current stack.
void reportCurrentException();

// Runs the body; an exception leaving it goes to onUncaughtError. Returns
// whether the body completed.
bool runGuarded(const std::function<void()> &body);

// std::set_terminate: report, then abort (the fatal crash handler, when
// installed, writes the report to a file on the SIGABRT).
void installTerminateHandler();

class GuardedApplication : public QGuiApplication
{
public:
    GuardedApplication(int &argc, char **argv) : QGuiApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace quorvel
