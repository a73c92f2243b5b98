/*
 * Reads titles, states, process ids and the window list from X properties, monitors from RandR,
 * and pictures of windows or screen areas. The functions keep no state and work on the caller's
 * connection. A window can vanish between two requests, so requests about windows run under an
 * error trap and a failure becomes an empty result or, in windowState, Gone.
 */
#include "media/capture/x11_window_info.h"

#include "media/capture/xlib_errors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>

namespace quorvel::x11 {

namespace {

// False creates a missing atom, so a name the server has not seen still gives a valid atom and the
// property read simply finds nothing.
Atom atom(Display *display, const char *name)
{
    return XInternAtom(display, name, False);
}

// One property read; empty when missing or of another type.
struct Property {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned char *data = nullptr;

    // The data belongs to this object, so a Property must not be copied or filled twice.
    ~Property()
    {
        if (data)
            XFree(data);
    }
};

bool readProperty(Display *display, WindowId window, Atom name, Atom type, Property &out)
{
    XErrorTrap trap;
    unsigned long after = 0;
    // The length counts 32-bit units, so up to 65536 * 4 = 262144 bytes are read. A property of
    // another type still yields a type and a data pointer, but a count of 0, so callers must
    // respect the count before touching the data.
    const int status = XGetWindowProperty(display, window, name, 0, 1 << 16, False, type,
                                          &out.type, &out.format, &out.count, &after, &out.data);
    return status == Success && trap.errorCount() == 0 && out.data && out.type != 0;
}

bool hasNetState(Display *display, WindowId window, Atom state)
{
    Property property;
    if (!readProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM, property)
        || property.format != 32)
        return false;
    // Xlib delivers format 32 as an array of C long, which is 8 bytes per item on 64-bit Linux.
    // Reading it as 32-bit integers would give wrong items.
    const auto *atoms = reinterpret_cast<const long *>(property.data);
    for (unsigned long i = 0; i < property.count; ++i) {
        if (Atom(atoms[i]) == state)
            return true;
    }
    return false;
}

QImage toQImage(XImage *image, QSize maxSize)
{
    const int width = image->width;
    // Bounding the limit by the image's own size means a picture is never enlarged. With a limit
    // of 320x240, 1920x1080 becomes 320x180, while 200x100 stays as it is.
    const int height = image->height;
    const QSize target = QSize(width, height).scaled(maxSize.boundedTo(QSize(width, height)),
                                                      Qt::KeepAspectRatio);
    // On a little-endian machine this layout is exactly Format_RGB32, so the pixels can be used
    // without conversion.
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst
        && image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff) {
        // The view reads the XImage's memory, which goes with the XImage:
        // what leaves here must own its pixels. scaled() to the same size
        // returns the view itself, so an image that already fits is copied.
        const QImage view(reinterpret_cast<const uchar *>(image->data), width, height,
                          image->bytes_per_line, QImage::Format_RGB32);
        if (target == view.size())
            return view.copy();
        return view.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Any other visual: sample the pixels the thumbnail needs through the masks.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        // An empty mask has no set bit for the loop below to stop at.
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        // Stretches a channel of any width to 0..255. With a red mask of 0xf800 the shift is 11
        // and the maximum 31, so a value of 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255.
        const unsigned long max = mask >> shift;
        return int(((pixel & mask) >> shift) * 255 / max);
    };
    // A very flat image can round down to nothing: 3000x2 within 100x100 gives a height of 0,
    // which is raised to 1 here.
    QImage out(std::max(1, target.width()), std::max(1, target.height()), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        // Picks the nearest source row: row 90 of 180 reads row 540 of 1080. As y stays below the
        // output height, the result stays inside the source.
        const int sy = y * height / out.height();
        for (int x = 0; x < out.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x * width / out.width(), sy);
            line[x] = qRgb(channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                           channel(pixel, image->blue_mask));
        }
    }
    return out;
}

} // namespace

QString windowTitle(Display *display, WindowId window)
{
    {
        Property property;
        // An empty _NET_WM_NAME does not count, so the older WM_NAME is tried then as well.
        if (readProperty(display, window, atom(display, "_NET_WM_NAME"),
                         atom(display, "UTF8_STRING"), property)
            && property.format == 8 && property.count > 0) {
            return QString::fromUtf8(reinterpret_cast<const char *>(property.data),
                                     qsizetype(property.count));
        }
    }
    XErrorTrap trap;
    XTextProperty text{};
    if (!XGetWMName(display, window, &text) || !text.value) {
        return {};
    }
    QString title;
    if (text.encoding == XA_STRING) {
        title = QString::fromLatin1(reinterpret_cast<const char *>(text.value), int(text.nitems));
    } else if (text.encoding == atom(display, "UTF8_STRING")) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(text.value), int(text.nitems));
    } else {
        char **list = nullptr;
        int count = 0;
        // A positive result is the number of characters that could not be converted, and errors
        // are negative. Comparing with >= therefore keeps a partly converted title.
        if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list) {
            if (count > 0)
                title = QString::fromUtf8(list[0]);
            XFreeStringList(list);
        }
    }
    XFree(text.value);
    return title;
}

WindowState windowState(Display *display, WindowId window)
{
    XWindowAttributes attributes{};
    {
        XErrorTrap trap;
        const Status ok = XGetWindowAttributes(display, window, &attributes);
        if (!ok || trap.errorCount() > 0)
            return WindowState::Gone;
    }
    Property wmState;
    const Atom wmStateAtom = atom(display, "WM_STATE");
    // The WM_STATE property has a type of the same name, hence the atom passed twice. Its first
    // item is the state.
    const bool iconic = readProperty(display, window, wmStateAtom, wmStateAtom, wmState)
                        && wmState.format == 32 && wmState.count >= 1
                        && reinterpret_cast<const long *>(wmState.data)[0] == IconicState;
    // Minimised is tested before the map state, because a minimised window is usually unmapped too
    // and would otherwise be taken for withdrawn.
    if (iconic || hasNetState(display, window, atom(display, "_NET_WM_STATE_HIDDEN")))
        return WindowState::Minimised;
    if (attributes.map_state == IsUnmapped)
        return WindowState::Withdrawn;
    return WindowState::Normal;
}

std::optional<long> windowProcessId(Display *display, WindowId window)
{
    Property property;
    // The count check guards the read of the first item below; a window that does not state its
    // process gives no value.
    if (!readProperty(display, window, atom(display, "_NET_WM_PID"), XA_CARDINAL, property)
        || property.format != 32 || property.count < 1)
        return std::nullopt;
    return reinterpret_cast<const long *>(property.data)[0];
}

std::optional<QList<WindowId>> managedWindows(Display *display)
{
    Property property;
    // No value means the list could not be read, which callers can tell from an empty list.
    if (!readProperty(display, DefaultRootWindow(display), atom(display, "_NET_CLIENT_LIST"),
                      XA_WINDOW, property)
        || property.format != 32)
        return std::nullopt;
    QList<WindowId> windows;
    const auto *ids = reinterpret_cast<const long *>(property.data);
    for (unsigned long i = 0; i < property.count; ++i)
        windows.append(WindowId(ids[i]));
    return windows;
}

QList<WindowId> topLevelWindows(Display *display)
{
    QList<WindowId> windows;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XErrorTrap trap;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A child may disappear after the tree was read; it is skipped and the rest are still
        // examined.
        if (!XGetWindowAttributes(display, children[i], &attributes))
            continue;
        // Leaves out what is not on show, windows that bypass the window manager such as menus and
        // tooltips, and input-only windows, which have no pixels.
        if (attributes.map_state != IsViewable || attributes.override_redirect
            || attributes.c_class == InputOnly)
            continue;
        if (!windowTitle(display, children[i]).isEmpty())
            windows.append(children[i]);
    }
    if (children)
        XFree(children);
    return windows;
}

QList<QRect> monitors(Display *display)
{
    QList<QRect> result;
    const Window root = DefaultRootWindow(display);
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        int count = 0;
        // The order of this list defines the monitor index used elsewhere, so it must stay
        // unsorted and unfiltered to agree with virtualMonitor().
        XRRMonitorInfo *info = XRRGetMonitors(display, root, True, &count);
        for (int i = 0; info && i < count; ++i)
            result.append(QRect(info[i].x, info[i].y, info[i].width, info[i].height));
        if (info)
            XRRFreeMonitors(info);
    }
    // Without RandR, or when it names no monitor, the whole screen counts as one, so the result is
    // never empty.
    if (result.isEmpty()) {
        const int screen = DefaultScreen(display);
        result.append(QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
    }
    return result;
}

QImage grab(Display *display, WindowId drawable, QRect area, QSize maxSize)
{
    XErrorTrap trap;
    // An empty area stands for the whole window, which must be viewable because XGetImage fails on
    // an unmapped one.
    if (area.isEmpty()) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, drawable, &attributes)
            || attributes.map_state != IsViewable)
            return {};
        area = QRect(0, 0, attributes.width, attributes.height);
    }
    // The request also fails when the area reaches outside the drawable. The trap catches that
    // error and the null image becomes an empty result.
    XImage *image = XGetImage(display, drawable, area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage result = toQImage(image, maxSize);
    // Possible only because toQImage returns an image that owns its pixels.
    XDestroyImage(image);
    return result;
}

} // namespace quorvel::x11
