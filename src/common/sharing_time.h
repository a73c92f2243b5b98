#pragma once
// The sharing-time counter the sharing page shows: seconds, minutes and hours
// of the running presentation, counting only while sharingActive (false while
// paused). Written only in C++: the presentation's SharingClock (or the
// demo's timer) ticks and pauses it; the composition root hands the
// program's one counter to QML as SharingTime.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class SharingTime : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int sharingSeconds READ seconds NOTIFY changed)
    Q_PROPERTY(int sharingMinutes READ minutes NOTIFY changed)
    Q_PROPERTY(int sharingHours READ hours NOTIFY changed)
    // Pages read it; the presentation's pause and resume (and the demo's) set it.
    Q_PROPERTY(bool sharingActive READ active NOTIFY activeChanged)

public:
    // Not default-constructible, so that QML uses create().
    SharingTime(QQmlEngine *engine, QObject *parent);

    // For QML: the instance the composition root provided to the engine.
    static SharingTime *create(QQmlEngine *engine, QJSEngine *);

    int seconds() const { return m_seconds; }
    int minutes() const { return m_minutes; }
    int hours() const { return m_hours; }
    bool active() const { return m_active; }
    void setActive(bool active);
    void toggleActive() { setActive(!m_active); }

    // One second more, unless paused.
    void tick();
    void reset();
    // "hh:mm:ss", each part at least two digits.
    QString text() const;
    static QString format(int hours, int minutes, int seconds);

Q_SIGNALS:
    void changed();
    void activeChanged();

private:
    int m_seconds = 0;
    int m_minutes = 0;
    int m_hours = 0;
    bool m_active = true;
};

} // namespace quorvel
