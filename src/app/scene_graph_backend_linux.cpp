/*
 * Learns the OpenGL renderer's name in a forked child, so a slow, hanging or crashing driver
 * leaves this process untouched. start() forks and returns at once, and the child works while
 * start-up goes on. chooseSceneGraphBackend() later collects the answer through renderer(), which
 * waits, reaps the child and clears the probe, so it gives a name at most once. Any failure on the
 * way ends as an empty name, and an empty name keeps Qt Quick's default backend.
 */
#include "app/scene_graph_backend.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quorvel {

namespace {

// GLX and GL entry points, looked up in the child only.
constexpr int kGlxRgba = 4;
constexpr unsigned int kGlRenderer = 0x1F01;
using ChooseVisual = XVisualInfo *(*)(Display *, int, int *);
using CreateContext = void *(*)(Display *, XVisualInfo *, void *, Bool);
using MakeCurrent = Bool (*)(Display *, unsigned long, void *);
using GetString = const unsigned char *(*)(unsigned int);

// Xlib's default handler ends the process on a protocol error; swallowing it lets the null and
// false checks below decide.
int ignoreXError(Display *, XErrorEvent *) { return 0; }
// Xlib does not expect this handler to return. The non-zero status makes renderer() drop whatever
// was written.
int leaveOnIoError(Display *) { _exit(3); }

[[noreturn]] void probeInChild(int fd)
{
    // SIGALRM ends a child stuck in the X server or the driver, even if the parent never comes to
    // collect it.
    alarm(5);
    XSetErrorHandler(ignoreXError);
    XSetIOErrorHandler(leaveOnIoError);
    Display *display = XOpenDisplay(nullptr);
    void *gl = display ? dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!gl)
        _exit(1);
    const auto chooseVisual = reinterpret_cast<ChooseVisual>(dlsym(gl, "glXChooseVisual"));
    const auto createContext = reinterpret_cast<CreateContext>(dlsym(gl, "glXCreateContext"));
    const auto makeCurrent = reinterpret_cast<MakeCurrent>(dlsym(gl, "glXMakeCurrent"));
    const auto getString = reinterpret_cast<GetString>(dlsym(gl, "glGetString"));
    if (!chooseVisual || !createContext || !makeCurrent || !getString)
        _exit(1);
    const int screen = DefaultScreen(display);
    int attributes[] = {kGlxRgba, None};
    XVisualInfo *visual = chooseVisual(display, screen, attributes);
    if (!visual)
        _exit(1);
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes windowAttributes{};
    // The visual may differ from the root window's, and a window needs a colormap of its own
    // visual.
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    // Never mapped, so nothing appears on screen; it only gives the context something to be
    // current on.
    const Window window = XCreateWindow(display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual,
                                        CWColormap, &windowAttributes);
    void *context = createContext(display, visual, nullptr, True);
    if (!context || !makeCurrent(display, window, context))
        _exit(1);
    // Needs the context made current above; without one the call returns null.
    const unsigned char *renderer = getString(kGlRenderer);
    if (!renderer)
        _exit(1);
    const size_t length = std::strlen(reinterpret_cast<const char *>(renderer));
    const ssize_t written = write(fd, renderer, length);
    _exit(written == ssize_t(length) ? 0 : 1);
}

QString environmentValue(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

} // namespace

bool isSoftwareGlRenderer(const QString &renderer)
{
    const QString r = renderer.toLower();
    return r.contains(QLatin1String("llvmpipe")) || r.contains(QLatin1String("softpipe"))
        || r.contains(QLatin1String("swrast")) || r.contains(QLatin1String("software rasterizer"))
        || r.contains(QLatin1String("basic render driver"));
}

GlRendererProbe GlRendererProbe::start()
{
    GlRendererProbe probe;
    const QString platform = environmentValue("QT_QPA_PLATFORM");
    // An unset platform with DISPLAY present counts as X11; "wayland" does not, even when DISPLAY
    // is set too.
    if (!qEnvironmentVariableIsSet("DISPLAY") || (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        || qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return probe;
    int fds[2];
    if (pipe(fds) != 0)
        return probe;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        probeInChild(fds[1]);
    }
    // The parent must drop its copy of the write end, or read() would never report the end of the
    // data.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return probe;
    }
    probe.m_pid = pid;
    probe.m_fd = fds[0];
    return probe;
}

QString GlRendererProbe::renderer(int timeoutMs)
{
    if (m_pid <= 0)
        return {};
    QByteArray text;
    pollfd entry{m_fd, POLLIN, 0};
    char chunk[256];
    // Until the child closes its end (it has written everything, or failed).
    while (poll(&entry, 1, timeoutMs) > 0) {
        const ssize_t got = read(m_fd, chunk, sizeof chunk);
        // Zero is the end of the data, negative an error. The size is checked before appending, so
        // text stops at 4096 + 256 = 4352 bytes at most.
        if (got <= 0 || text.size() > 4096)
            break;
        text.append(chunk, int(got));
    }
    close(m_fd);
    int status = 0;
    // Zero means the child is still running: it is killed, then reaped with a blocking wait so no
    // zombie stays.
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    m_fd = -1;
    // Text from a child that was killed or reported failure is dropped, since it may be partial.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? QString::fromUtf8(text).trimmed() : QString();
}

SceneGraphChoice chooseSceneGraphBackend(GlRendererProbe &probe)
{
    SceneGraphChoice choice;
    if (!probe.started()) {
        choice.reason = QStringLiteral("not probed (set by the environment or not on X11)");
        return choice;
    }
    choice.renderer = probe.renderer();
    choice.software = !choice.renderer.isEmpty() && isSoftwareGlRenderer(choice.renderer);
    if (choice.software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (choice.renderer.isEmpty())
        choice.reason = QStringLiteral("the GL renderer could not be learnt");
    return choice;
}

QString sceneGraphLogLine(const SceneGraphChoice &choice)
{
    if (choice.renderer.isEmpty())
        return QStringLiteral("Scene graph: default backend, %1").arg(choice.reason);
    // Both values go into one arg() call, so a "%1" inside the renderer name is not replaced.
    return QStringLiteral("Scene graph: %1 backend, GL renderer \"%2\"")
        .arg(choice.software ? QStringLiteral("software") : QStringLiteral("default"), choice.renderer);
}

} // namespace quorvel
