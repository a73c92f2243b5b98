// The announcer as a screen reader hears it: the program's announcer in a
// process of its own, on a private session bus with at-spi2-core's
// accessibility bus and registry, and a listener registered there as a screen
// reader registers (pyatspi). Runs under a private X server: Qt's bridge to
// the accessibility bus comes with its X11 platform.
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorvel {
namespace {

class ScreenReaderSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The session bus: its address is its first line of output.
        QProcess &bus = start(QStringLiteral("dbus-daemon"),
                              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                              QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(test::waitFor([&] { return bus.canReadLine(); })) << "the session bus did not start";
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));

        start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")}, env);
        // A screen reader switches the desktop's accessibility on.
        ASSERT_TRUE(test::waitFor([&] {
            QProcess set;
            set.setProcessEnvironment(env);
            set.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                       QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.freedesktop.DBus.Properties.Set"), QStringLiteral("string:org.a11y.Status"),
                       QStringLiteral("string:ScreenReaderEnabled"), QStringLiteral("variant:boolean:true")});
            return set.waitForFinished(5000) && set.exitCode() == 0;
        })) << "the accessibility bus did not start";

        listener = &start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUORVEL_ATSPI_LISTENER)}, env);
        ASSERT_TRUE(test::waitFor([&] { return readEvents(), ready; })) << "the listener did not register";
    }

    void TearDown() override
    {
        // The newest first: the program, the listener, the accessibility
        // bus (its launcher ends the bus and the registry), the session bus.
        for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(5000)) {
                (*it)->kill();
                (*it)->waitForFinished(5000);
            }
        }
    }

    QProcess &start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        processes.push_back(std::make_unique<QProcess>());
        QProcess &process = *processes.back();
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(10000)) << program.toStdString();
        return process;
    }

    void readEvents()
    {
        while (listener->canReadLine()) {
            const QByteArray line = listener->readLine().trimmed();
            if (line == "ready")
                ready = true;
            else
                events.push_back(QJsonDocument::fromJson(line).object());
        }
    }

    // The first event of that type with that text.
    QJsonObject heard(const QString &type, const QString &text) const
    {
        for (const QJsonObject &event : events) {
            if (event.value("type").toString() == type && event.value("text").toString() == text)
                return event;
        }
        return {};
    }

    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> processes;
    QProcess *listener = nullptr;
    bool ready = false;
    std::vector<QJsonObject> events;
};

TEST_F(ScreenReaderSession, HearsTheEndOfSharingAndAConnectErrorWithTheirText)
{
    const QString ended = QStringLiteral("Screen sharing has stopped.\nTotal sharing time 00:05:07.");
    const QString connectError = QStringLiteral("Display code not found or instance is offline.");
    QProcessEnvironment program = env;
    program.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    start(QStringLiteral(QUORVEL_ANNOUNCE_CHILD), {ended, connectError}, program);

    const QString inserted = QStringLiteral("object:text-changed:insert");
    ASSERT_TRUE(test::waitFor([&] {
        readEvents();
        return !heard(inserted, ended).isEmpty() && !heard(inserted, connectError).isEmpty();
    }, 30000)) << events.size() << " events heard";

    for (const QString &text : {ended, connectError}) {
        SCOPED_TRACE(text.toStdString());
        const QJsonObject event = heard(inserted, text);
        // A status line, which screen readers read politely, left to right.
        EXPECT_EQ(event.value("role").toString(), "status bar");
        EXPECT_EQ(event.value("textAttributes").toString(), "direction:ltr");
        // Qt 6.4's bridge carries no object attributes, so the politeness
        // cannot be said as a live-region attribute: the role says it.
        EXPECT_TRUE(event.value("objectAttributes").toArray().isEmpty());
    }
}

} // namespace
} // namespace quorvel
