#include "media/capture/xlib_errors.h"

#include "base/logging.h"

#include <QElapsedTimer>

#include <X11/Xlib.h>

#include <mutex>

namespace quorvel {

namespace {

thread_local XErrorTrap *t_trap = nullptr;

std::mutex g_logMutex;
QElapsedTimer g_lastLogged;
unsigned long g_lastKey = 0;
int g_suppressed = 0;

int logXError(Display *display, XErrorEvent *event)
{
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    const QString line = QStringLiteral("X error %1 (request %2.%3, resource 0x%4)")
                             .arg(QString::fromLocal8Bit(text))
                             .arg(event->request_code)
                             .arg(event->minor_code)
                             .arg(event->resourceid, 0, 16);
    if (recordTrappedXError(event->error_code)) {
        appLogger().fine(line);
        return 0;
    }
    // A lost window makes every grab fail: log the first of a run of equal
    // errors and then at most one every five seconds.
    const unsigned long key = (event->resourceid << 16) ^ (event->request_code << 8)
                              ^ event->error_code;
    std::lock_guard lock(g_logMutex);
    if (key == g_lastKey && g_lastLogged.isValid() && g_lastLogged.elapsed() < 5000) {
        ++g_suppressed;
        return 0;
    }
    QString suffix;
    if (g_suppressed > 0)
        suffix = QStringLiteral(" (%1 similar errors not logged)").arg(g_suppressed);
    g_suppressed = 0;
    g_lastKey = key;
    g_lastLogged.start();
    appLogger().warning(line + suffix);
    return 0;
}

} // namespace

int recordTrappedXError(int code)
{
    if (!t_trap)
        return 0;
    ++t_trap->m_errors;
    t_trap->m_lastCode = code;
    return 1;
}

void installXlibErrorHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        appLogger().fine(QStringLiteral("Installed the X error handler"));
    });
    // Set again on every call: a library may have put its own in place since.
    XSetErrorHandler(&logXError);
}

XErrorTrap::XErrorTrap() : m_previous(t_trap)
{
    t_trap = this;
}

XErrorTrap::~XErrorTrap()
{
    t_trap = m_previous;
}

} // namespace quorvel
