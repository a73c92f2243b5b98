// An exception thrown while the event loop delivers an event ends in the
// uncaught-error path (crash report, then "Unhandled exception") and the loop
// goes on. Needs its own main(): the application object is the thing tested.
#include "base/logging.h"
#include "app/startup_services.h"
#include "base/uncaught_errors.h"

#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

class Thrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("thrown in an event handler");
        return QObject::event(e);
    }
};

class CountingCrashReports : public quorvel::StandInStartupServices
{
public:
    void captureCrashReport(const QString &error, const QString &) override { captured << error; }
    QStringList captured;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    quorvel::GuardedApplication app(argc, argv);
    CountingCrashReports crashReports;
    quorvel::setCrashReportSink(&crashReports);
    QStringList warnings;
    quorvel::addLogSink([&](const quorvel::LogRecord &record) {
        if (record.level == quorvel::LogLevel::Warning)
            warnings << record.message + u'|' + record.error;
    });

    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    bool loopWentOn = false;
    QTimer::singleShot(50, [&] {
        loopWentOn = true;
        QCoreApplication::quit();
    });
    app.exec();

    const QString expected = QStringLiteral("thrown in an event handler");
    const bool ok = loopWentOn && crashReports.captured == QStringList{expected}
                    && warnings == QStringList{QStringLiteral("Unhandled exception|") + expected};
    std::printf("%s: captured=[%s] warnings=[%s] loopWentOn=%d\n", ok ? "PASS" : "FAIL",
                qPrintable(crashReports.captured.join(',')), qPrintable(warnings.join(',')),
                loopWentOn);
    return ok ? 0 : 1;
}
