#pragma once
// Qt Quick draws through OpenGL by default. On a machine without a graphics
// driver (a virtual machine, a remote desktop, a meeting-room box with a
// basic display adapter) that OpenGL is Mesa's software rasteriser, which
// keeps a whole compiler (libLLVM) and the rasteriser resident, about 85 MB,
// to draw what Qt Quick's own software renderer draws the same. The program
// therefore asks, at start-up, which renderer OpenGL would use and takes the
// software backend only when that renderer is a software one; on real
// graphics hardware, or when the renderer cannot be learnt, nothing changes.
//
// How: a child forked first thing in main() (while the program has one
// thread) opens the X display, makes a GLX context, reads GL_RENDERER and
// writes it to a pipe; so the driver is loaded in the child only. A person's
// own QT_QUICK_BACKEND or QSG_RHI_BACKEND, and platforms other than X11, are
// left alone.

#include <QString>

namespace quorvel {

// Whether a GL_RENDERER string names a software rasteriser (Mesa's
// llvmpipe, softpipe and swrast, Windows' basic render driver).
bool isSoftwareGlRenderer(const QString &renderer);

class GlRendererProbe
{
public:
    // Starts the child when the environment lets the probe decide anything.
    // Call before any thread exists.
    static GlRendererProbe start();

    // The child's answer; empty when it gave none within timeoutMs or was
    // never started. Waits for the child.
    QString renderer(int timeoutMs = 3000);
    bool started() const { return m_pid > 0; }

private:
    int m_pid = -1;
    int m_fd = -1;
};

// What start-up decided, for its log line.
struct SceneGraphChoice {
    bool software = false;
    QString renderer; // empty when unknown
    QString reason;   // when the probe did not run
};

// Reads the probe and, when the renderer is a software one, sets Qt Quick's
// software backend. Call before the first window exists.
SceneGraphChoice chooseSceneGraphBackend(GlRendererProbe &probe);
QString sceneGraphLogLine(const SceneGraphChoice &choice);

} // namespace quorvel
