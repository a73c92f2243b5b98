#pragma once
// The kind of the source chosen for sharing and the monitor index of a shared
// screen. The source dialog fills it in; it starts with no source and screen 0.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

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
    explicit ScreenSelectionModel(QObject *parent = nullptr);

    QString sourceType() const { return m_sourceType; }
    void setSourceType(const QString &type) { m_sourceType = type; }
    int screenIndex() const { return m_screenIndex; }
    void setScreenIndex(int index) { m_screenIndex = index; }

    // The first decimal number in the name, minus one and not below 0; 0 when
    // the name holds no number ("Screen 2" gives 1).
    static int screenIndexFromName(const QString &name);
    Q_INVOKABLE void setScreenIndexFromName(const QString &name) { m_screenIndex = screenIndexFromName(name); }

private:
    QString m_sourceType = QStringLiteral("none");
    int m_screenIndex = 0;
};

} // namespace quorvel
