#pragma once
// The program's windows for QML (the singleton Windows), apart from the media
// in Media: minimising the main window, the secondary windows our own
// executable shows (SubWindowHost) and the annotation button's opening of
// the annotation window on the shared screen. The composition root hands in
// the program's secondary-window host.

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class SubWindowHost;

class WindowFacade : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Windows)
    QML_SINGLETON

public:
    // Without a host no secondary window can be opened.
    explicit WindowFacade(SubWindowHost *windows, QObject *parent = nullptr);

    // For QML: the instance the composition root provided to the engine.
    static WindowFacade *create(QQmlEngine *engine, QJSEngine *);

    // Minimises the main window; a failure is logged and otherwise ignored.
    Q_INVOKABLE void minimizeWindow();
    // Opens a full-screen secondary window on that monitor, started with the
    // arguments text; fullscreenWindowCreated(id) or
    // fullscreenWindowFailed(error) follows.
    Q_INVOKABLE void createFullscreenWindow(const QString &arguments, int monitorIndex);
    // The ids of the open secondary windows.
    Q_INVOKABLE QList<qint64> subWindowIds() const;
    Q_INVOKABLE void showSubWindow(qint64 windowId);
    // The annotation button: minimises the main window, then, 50 ms later,
    // shows the open secondary window or opens the annotation window on that
    // monitor and shows it. annotationWindow(code) follows: "opened" (a new
    // window), "shown" (the one already open) or "failed".
    Q_INVOKABLE void openAnnotationWindow(int monitorIndex);

Q_SIGNALS:
    void fullscreenWindowCreated(qint64 windowId);
    void fullscreenWindowFailed(const QString &error);
    void annotationWindow(const QString &code);

private:
    SubWindowHost *m_windows = nullptr;
};

} // namespace quorvel
