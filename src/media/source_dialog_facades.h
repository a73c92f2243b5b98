#pragma once
// The source dialog's two typed doors into media, so that the dialog's state
// (ui/pages/source) includes neither the capture nor the plug-in headers and
// casts nothing back: the shareable screens and windows (DesktopSourceModel,
// QML's Media.sources) and the run that makes the Screen extension tab's
// virtual screen (ScreenExtensionFlow, QML's Media.screenExtension).

#include "common/desktop_source.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class DesktopSourcesFacade : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QAbstractListModel::QAbstractListModel;

    // 0 lists every source; DesktopSourceKind.Screen or .Window only that kind.
    virtual void setKindFilter(int kind) = 0;
    // Enumerates again and renews the thumbnails. When the desktop cannot be
    // listed the sources stay as they were and load() returns false.
    Q_INVOKABLE virtual bool load() = 0;
    Q_INVOKABLE virtual void refresh() = 0;
    // The listed source with that id (whatever the filter), or an empty one.
    Q_INVOKABLE virtual quorvel::DesktopSource source(const QString &id) const = 0;

Q_SIGNALS:
    void sourceRemoved(const QString &id);
};

class ScreenExtensionFacade : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QObject::QObject;

    // Makes the virtual screen: ends with finished(); a call while a run is
    // on its way does nothing.
    Q_INVOKABLE virtual void start() = 0;
    // Stops the virtual display.
    Q_INVOKABLE virtual void stop() = 0;

Q_SIGNALS:
    // started: a new screen was found, `screen` is it. Otherwise nothing is
    // to be shared and the virtual display has been stopped.
    void finished(bool started, const quorvel::DesktopSource &screen);
};

} // namespace quorvel
