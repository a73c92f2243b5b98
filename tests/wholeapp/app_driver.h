#pragma once
// Drives the real program in this process: it is started as the program's
// main() starts it (the same start-up, real QML, the xcb platform under Xvfb),
// and a person's input reaches it through the X server (XTest) at the global
// positions of the items the pages name with objectName.

#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>

class QQuickItem;
class QQuickWindow;
class QObject;

namespace quorvel {
class AppStartup;
class StartupServices;
}

namespace quorvel::test {

class XInput;

class AppDriver
{
public:
    AppDriver();
    ~AppDriver();
    AppDriver(const AppDriver &) = delete;
    AppDriver &operator=(const AppDriver &) = delete;

    // Starts the program with these arguments (after the program name); false
    // when the start-up fails or the window does not show.
    bool start(const QStringList &arguments = {});
    QQuickWindow *window() const;

    // The shown item with this objectName, or null.
    QQuickItem *item(const QString &objectName) const;
    bool waitForItem(const QString &objectName, int timeoutMs = 10000) const;
    // The page the home scaffold shows ("MainPage", "RoleSelectionPage", ...;
    // empty outside the home route).
    QString homePage() const;
    bool waitForHomePage(const QString &page, int timeoutMs = 15000) const;
    // From the call on, every page the home scaffold shows is noted in order,
    // however briefly it stays. False before the home route is up.
    bool recordPages();
    QStringList pagesShown() const { return m_pagesShown; }
    void forgetPagesShown() { m_pagesShown.clear(); }

    // A left click at the centre of the item (or at a point in its own
    // coordinates), through the X server.
    bool click(const QString &objectName);
    bool click(QQuickItem *item, QPointF at);
    // A left-button drag through the X server between two points of the
    // screen, in `steps` moves; it reaches whichever window lies there.
    bool dragOnScreen(QPoint from, QPoint to, int steps = 20);
    // The program's start-up, to reach its objects.
    AppStartup *startup() const { return m_startup.get(); }
    // Types the text as key presses (digits, letters, space) into whatever has
    // the keyboard focus; Return and Tab as named keys.
    void type(const QString &text);
    void pressReturn();
    // Selects all and deletes it in the focused field.
    void clearFocusedField();

    // Saves what the window shows under the build's artifact folder and gives
    // the file's path.
    QString saveScreenshot(const QString &name) const;

    // The global position of a point of the item, in X root coordinates.
    static QPointF globalPoint(QQuickItem *item, QPointF at);

private:
    std::unique_ptr<StartupServices> m_services;
    std::unique_ptr<AppStartup> m_startup;
    std::unique_ptr<XInput> m_input;
    QStringList m_pagesShown;
};

} // namespace quorvel::test
