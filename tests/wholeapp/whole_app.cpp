/*
 * Brings up the program under test once per process and keeps it, or the reason it is absent, in
 * file-level variables. The home folder must be set before the first get(), which runs setUp and
 * then start: PulseAudio first, then the sender's namespace, then the program up to its main page.
 * Tests then reach it through the driver and return to the main page between runs.
 */
#include "whole_app.h"

#include "test_support.h"

#include <QProcess>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace quorvel::test {

namespace {

QString g_home;
std::unique_ptr<WholeApp> g_app;
QString g_skip;
QString g_failure;
bool g_tried = false;

} // namespace

void WholeApp::setHome(const QString &home)
{
    g_home = home;
}

WholeApp *WholeApp::get()
{
    // The flag is set before the attempt, so a failed start is not repeated: later calls return
    // null with the same reason. After shutDown, get() also returns null.
    if (!g_tried) {
        g_tried = true;
        g_app.reset(new WholeApp);
        g_app->setUp();
        if (!g_skip.isEmpty() || !g_failure.isEmpty())
            g_app.reset();
    }
    return g_app.get();
}

QString WholeApp::skipReason()
{
    return g_skip;
}

QString WholeApp::failure()
{
    return g_failure;
}

void WholeApp::shutDown()
{
    g_app.reset();
}

void WholeApp::setUp()
{
    if (!m_net.skipReason().isEmpty()) {
        g_skip = m_net.skipReason();
        return;
    }
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        g_skip = QStringLiteral("needs an X server (run under scripts/with-xvfb)");
        return;
    }
    // An empty string from start means success; any other text makes get() drop the object.
    g_failure = start();
}

QString WholeApp::start()
{
    // Set before the script runs, so the destructor calls the stop script even if starting failed.
    // A skipped run leaves it empty.
    m_pulseDir = g_home + QStringLiteral("/pulse-server");
    QProcess pulse;
    pulse.start(sourcePath(QStringLiteral("scripts/private-pulseaudio")), {QStringLiteral("start"), m_pulseDir});
    if (!pulse.waitForFinished(20000) || pulse.exitCode() != 0)
        return QStringLiteral("the private PulseAudio server did not start: ")
            + QString::fromLocal8Bit(pulse.readAllStandardError());
    m_pulseServer = QString::fromLocal8Bit(pulse.readAllStandardOutput()).trimmed();
    qputenv("PULSE_SERVER", m_pulseServer.toLocal8Bit());
    // Every socket and thread the program makes from here on is the sender's.
    if (!m_net.enter(NetnsPair::tx))
        return QStringLiteral("cannot enter the sender's network namespace");
    if (!m_driver.start())
        return QStringLiteral("the program did not start (is XTest there?)");
    // A first start asks for the licence agreement.
    const QString eula = QStringLiteral("v3_qa_eula_page");
    // The result is not checked: this only waits for either page, and the main page check below
    // decides.
    waitFor([&] { return m_driver.item(eula) || !m_driver.homePage().isEmpty(); }, 15000);
    if (m_driver.item(eula) && m_driver.waitForItem(QStringLiteral("eulaAgreeButton")))
        m_driver.click(QStringLiteral("eulaAgreeButton"));
    if (!m_driver.waitForHomePage(QStringLiteral("MainPage")))
        return QStringLiteral("the program did not reach its main page; see ") + m_driver.saveScreenshot(QStringLiteral("wholeapp_start"));
    if (!m_driver.recordPages())
        return QStringLiteral("the home scaffold's page switcher is not there");
    return {};
}

WholeApp::~WholeApp()
{
    if (!m_pulseDir.isEmpty())
        QProcess::execute(sourcePath(QStringLiteral("scripts/private-pulseaudio")),
                          {QStringLiteral("stop"), m_pulseDir});
}

QObject *WholeApp::singleton(const QString &name) const
{
    QQuickWindow *window = m_driver.window();
    if (!window)
        return nullptr;
    // Evaluates the bare name as QML in the window's context. A name that gives no object yields
    // null, which backToMainPage checks.
    QQmlExpression expression(qmlContext(window), window, name);
    return expression.evaluate().value<QObject *>();
}

bool WholeApp::backToMainPage()
{
    if (m_driver.homePage() == QLatin1String("MainPage"))
        return true;
    if (QObject *controller = singleton(QStringLiteral("PresentController")))
        QMetaObject::invokeMethod(controller, "presentEnd", Q_ARG(bool, true));
    return m_driver.waitForHomePage(QStringLiteral("MainPage"));
}

} // namespace quorvel::test
