#include "base/uncaught_errors.h"

#include "base/fatal_crash_handler.h"
#include "base/logging.h"
#include "base/stack_trace.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace quorvel {
namespace {

std::atomic<CrashReportSink *> g_crashSink{nullptr};
std::atomic<bool> g_logUncaught{true};

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

void setCrashReportSink(CrashReportSink *sink) { g_crashSink.store(sink); }

void setUncaughtErrorLogging(bool on) { g_logUncaught.store(on); }

void onUncaughtError(const QString &error, const QString &stackTrace)
{
    if (CrashReportSink *sink = g_crashSink.load()) {
        try {
            sink->captureCrashReport(error, stackTrace);
        } catch (...) {
            // A failing crash reporter must not hide the original error.
        }
    }
    if (g_logUncaught.load())
        appLogger().warning(QStringLiteral("Unhandled exception"), error, stackTrace);
}

void reportCurrentException()
{
    onUncaughtError(describe(std::current_exception()), currentStackTrace(2));
}

bool runGuarded(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

void installTerminateHandler()
{
    std::set_terminate([] {
        const std::exception_ptr error = std::current_exception();
        const QString text = error ? describe(error) : QStringLiteral("terminate called");
        // A report queued in memory cannot go out before abort() ends the
        // process: with the fatal crash handler installed, the crash file it
        // writes for SIGABRT is the report and carries the error, so only
        // the log line is made here (it goes into that file too).
        noteFatalError(text);
        if (!fatalCrashHandlerInstalled())
            onUncaughtError(text, currentStackTrace(1));
        else if (g_logUncaught.load())
            appLogger().warning(QStringLiteral("Unhandled exception"), text, currentStackTrace(1));
        std::abort();
    });
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

} // namespace quorvel
