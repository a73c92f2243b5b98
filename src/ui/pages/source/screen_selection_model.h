#pragma once
// The kind of the source chosen for sharing and the monitor index of a shared
// screen, both taken from the chosen source. The source dialog fills it in; it
// starts with no source and screen 0. One instance, made and provided to QML
// by the composition root.

#include "common/desktop_source.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class ScreenSelectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "screen", "window" or "none". Written without a change notification.
    Q_PROPERTY(QString sourceType READ sourceType WRITE setSourceType)
    Q_PROPERTY(int screenIndex READ screenIndex WRITE setScreenIndex)

public:
    // Takes a parent so that the QML engine uses create() (the instance the
    // composition root provides) instead of making its own.
    explicit ScreenSelectionModel(QObject *parent);
    static ScreenSelectionModel *create(QQmlEngine *engine, QJSEngine *);

    QString sourceType() const { return m_sourceType; }
    void setSourceType(const QString &type) { m_sourceType = type; }
    int screenIndex() const { return m_screenIndex; }
    void setScreenIndex(int index) { m_screenIndex = index; }

    // The kind and the screen index of the source about to be shared.
    void setChosenSource(const DesktopSource &source);

private:
    QString m_sourceType = QStringLiteral("none");
    int m_screenIndex = 0;
};

} // namespace quorvel
