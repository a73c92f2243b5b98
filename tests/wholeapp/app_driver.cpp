/*
 * Starts the program inside the test process and plays a person at it, with faked mouse and
 * keyboard events sent over a separate X connection. start() has to succeed first: it opens that
 * connection, builds the services and then the start-up object whose main window the lookups
 * search. Items are found by objectName in the visual tree, and their global positions become the
 * pointer targets. Program and test share one event loop, so the short waits between input events
 * are what let the program react to them.
 */
#include "app_driver.h"

#include "base/app_instance_id.h"
#include "base/eula_preference.h"
#include "app/app_link.h"
#include "base/display_code_store.h"
#include "base/event_tracking.h"
#include "app/flavor.h"
#include "base/preferences.h"
#include "app/startup.h"
#include "app/startup_services.h"
#include "ui/pages/home/page_switcher.h"
#include "test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>

namespace quorvel::test {

// A connection of its own to the X server that fakes a person's mouse and
// keyboard.
class XInput
{
public:
    XInput() : m_display(XOpenDisplay(nullptr)) {}
    ~XInput()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    // The destructor closes the connection, so a copy would close it a second time.
    XInput(const XInput &) = delete;
    XInput &operator=(const XInput &) = delete;

    bool valid() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        // The extension query needs an open display, hence the null check first. The four numbers
        // it fills in are required by the call but not used.
        return m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }

    void moveTo(QPoint at)
    {
        // Screen -1 means the one the pointer is on already; the coordinates are root coordinates.
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        XSync(m_display, False);
    }

    void button(bool down)
    {
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        // XSync returns once the server has processed the request, so a wait that follows starts
        // with the event already made.
        XSync(m_display, False);
    }

    void key(KeySym keysym, bool withShift = false, bool withControl = false)
    {
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        // A keysym that the current keyboard map lacks has keycode 0; nothing is sent for it, and
        // the caller is not told.
        if (code == 0)
            return;
        const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
        const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
        // Modifiers go down before the key and come up after it, so the program sees them held
        // during the press and none stays down for the next key.
        if (withControl)
            XTestFakeKeyEvent(m_display, control, True, CurrentTime);
        if (withShift)
            XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (withShift)
            XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
        if (withControl)
            XTestFakeKeyEvent(m_display, control, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display *m_display;
};

namespace {

// Lets the program see what the X server delivered.
void settle(int ms = 30)
{
    QTest::qWait(ms);
}

// Opacity is not passed down to an item's own opacity() value, so a fully transparent ancestor is
// found only by walking up to the root. The item must not be null.
bool shownInWindow(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0.0)
            return false;
    }
    return item->window() != nullptr;
}

} // namespace

AppDriver::AppDriver() = default;

AppDriver::~AppDriver()
{
    // The start-up object was built on *m_services, so it goes before the services do.
    m_startup.reset();
    m_services.reset();
}

bool AppDriver::start(const QStringList &arguments)
{
    m_input = std::make_unique<XInput>();
    if (!m_input->valid())
        return false;
    // As main() does.
    QGuiApplication::setApplicationName(QStringLiteral("Quorvel Sender"));
    const Flavor flavor = productionFlavor();
    m_services = defaultStartupServices();
    m_startup = std::make_unique<AppStartup>(StartupEnvironment{
        *m_services, EventTracker::instance(), Preferences::instance(), EulaPreference::instance(),
        AppInstanceId::instance(), DisplayCodeStore::instance(), QString(), QString()});
    // Only arguments that ask for the main window get to the app link step. When that step returns
    // true, start() gives up before startApp() and reports false.
    if (parseWindowArguments(arguments).kind == WindowArguments::Kind::MainWindow
        && handOverOrListenForAppLinks(arguments, qApp))
        return false;
    if (!m_startup->startApp(arguments, flavor) || !m_startup->mainWindow())
        return false;
    return QTest::qWaitForWindowExposed(m_startup->mainWindow(), 10000);
}

QQuickWindow *AppDriver::window() const
{
    return m_startup ? m_startup->mainWindow() : nullptr;
}

QQuickItem *AppDriver::item(const QString &objectName) const
{
    if (!window())
        return nullptr;
    // The visual tree, so that view delegates and popups are found too.
    std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *at) -> QQuickItem * {
        // A hidden item hides its children too, so the whole branch is skipped.
        if (!at->isVisible())
            return nullptr;
        // The search goes depth first and the first shown match wins. A match under a transparent
        // ancestor is passed over, and the search goes on with its children and the items after
        // it.
        if (at->objectName() == objectName && shownInWindow(at))
            return at;
        for (QQuickItem *child : at->childItems()) {
            if (QQuickItem *found = search(child))
                return found;
        }
        return nullptr;
    };
    return search(window()->contentItem());
}

bool AppDriver::waitForItem(const QString &objectName, int timeoutMs) const
{
    return waitFor([&] { return item(objectName) != nullptr; }, timeoutMs);
}

namespace {

QObject *pageSwitcher(const AppDriver &driver)
{
    // Goes from the shown home page through its scaffold to the switcher; a missing link at any
    // step gives null, which homePage() turns into an empty string.
    QQuickItem *home = driver.item(QStringLiteral("v3_qa_home_page"));
    auto *scaffold = home ? home->property("scaffold").value<QObject *>() : nullptr;
    return scaffold ? scaffold->property("switcher").value<QObject *>() : nullptr;
}

} // namespace

QString AppDriver::homePage() const
{
    QObject *switcher = pageSwitcher(*this);
    return switcher ? switcher->property("page").toString() : QString();
}

bool AppDriver::recordPages()
{
    auto *switcher = qobject_cast<PageSwitcher *>(pageSwitcher(*this));
    if (!switcher)
        return false;
    QObject::connect(switcher, &PageSwitcher::rebuilt, switcher, [this, switcher] {
        const QString page = switcher->page();
        // Repeats in a row are noted once, but a page that comes back later is noted again: A, A,
        // B, A gives A, B, A.
        if (m_pagesShown.isEmpty() || m_pagesShown.last() != page)
            m_pagesShown << page;
    });
    return true;
}

bool AppDriver::waitForHomePage(const QString &page, int timeoutMs) const
{
    return waitFor([&] { return homePage() == page; }, timeoutMs);
}

QString AppDriver::saveScreenshot(const QString &name) const
{
    const QString folder = QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/screenshots");
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // A failure gives a text instead of a path, so a test can put the result straight into its
    // failure message.
    if (!window() || !QDir().mkpath(folder) || !window()->grabWindow().save(path))
        return QStringLiteral("(no screenshot)");
    return path;
}

QPointF AppDriver::globalPoint(QQuickItem *item, QPointF at)
{
    return item->mapToGlobal(at);
}

bool AppDriver::click(const QString &objectName)
{
    QQuickItem *target = item(objectName);
    if (!target)
        return false;
    return click(target, QPointF(target->width() / 2, target->height() / 2));
}

bool AppDriver::click(QQuickItem *target, QPointF at)
{
    if (!target || !m_input)
        return false;
    // A page that has just appeared may still be laying itself out (a column
    // closing up once its view's size is known): click where the item rests.
    QPointF point = globalPoint(target, at);
    // Two equal positions 20 ms apart count as rest. An item that keeps moving is clicked at its
    // last known place after 50 tries, about a second.
    for (int tries = 0; tries < 50; ++tries) {
        settle(20);
        const QPointF now = globalPoint(target, at);
        if (now == point)
            break;
        point = now;
    }
    m_input->moveTo(point.toPoint());
    // The program gets to handle the pointer's arrival before the press, and the press before the
    // release.
    settle();
    m_input->button(true);
    settle();
    m_input->button(false);
    settle(60);
    return true;
}

bool AppDriver::dragOnScreen(QPoint from, QPoint to, int steps)
{
    if (!m_input)
        return false;
    m_input->moveTo(from);
    settle();
    m_input->button(true);
    settle();
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the steps even and ends exactly on the target: 100
        // pixels in 20 steps gives 5, 10, up to 100. With no steps, the button goes down and up at
        // the start point.
        m_input->moveTo(from + (to - from) * i / steps);
        settle(15);
    }
    m_input->button(false);
    settle(60);
    return true;
}

void AppDriver::type(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The keysyms of digits and of letters run in sequence, so '7' is XK_0 + 7. A capital is
        // its small letter's key with Shift: 'C' is XK_a + 2, shifted. Characters outside these
        // ranges and the space are skipped.
        if (u >= u'0' && u <= u'9')
            m_input->key(XK_0 + (u - u'0'));
        else if (u >= u'a' && u <= u'z')
            m_input->key(XK_a + (u - u'a'));
        else if (u >= u'A' && u <= u'Z')
            m_input->key(XK_a + (u - u'A'), true);
        else if (u == u' ')
            m_input->key(XK_space);
        settle(10);
    }
    settle();
}

void AppDriver::pressReturn()
{
    m_input->key(XK_Return);
    settle();
}

void AppDriver::clearFocusedField()
{
    // The second flag is Control: Ctrl+A selects the text, and the one Backspace then deletes all
    // of it.
    m_input->key(XK_a, false, true);
    m_input->key(XK_BackSpace);
    settle();
}

} // namespace quorvel::test
