#pragma once
// A plain X window made by the test on a connection of its own, standing in
// for another program's window.

#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quorvel::test {

class TestWindow
{
public:
    explicit TestWindow(const char *title, unsigned long colour = 0xff0000, bool map = true,
                        unsigned width = 320, unsigned height = 240)
    {
        display = XOpenDisplay(nullptr);
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, width, height, 0,
                                     0, colour);
        XStoreName(display, window, title);
        if (map)
            XMapWindow(display, window);
        XSync(display, False);
    }
    ~TestWindow()
    {
        if (window)
            XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    QString id() const { return QString::number(window); }
    void setUtf8Title(const QString &title)
    {
        const QByteArray bytes = title.toUtf8();
        XChangeProperty(display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(bytes.data()),
                        int(bytes.size()));
        XSync(display, False);
    }
    // What toolkits set to name the window's process.
    void setProcessId(long pid)
    {
        XChangeProperty(display, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        XSync(display, False);
    }
    // What a window manager does when it minimises or restores a window.
    void setWmState(long state)
    {
        const long data[2] = {state, 0};
        XChangeProperty(display, window, atom("WM_STATE"), atom("WM_STATE"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(data), 2);
        XSync(display, False);
    }
    void unmap()
    {
        XUnmapWindow(display, window);
        XSync(display, False);
    }
    void map()
    {
        XMapWindow(display, window);
        XSync(display, False);
    }
    void destroy()
    {
        XDestroyWindow(display, window);
        XSync(display, False);
        window = 0;
    }
    Atom atom(const char *name) { return XInternAtom(display, name, False); }

    Display *display = nullptr;
    Window window = 0;
};

} // namespace quorvel::test
