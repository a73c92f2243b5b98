#pragma once
// Stand-ins for what the annotation canvas reaches outside itself: its
// window's controller, the system tray and the event tracker.

#include <QObject>
#include <QString>
#include <QStringList>

namespace quorvel::test {

class FakeWindowController : public QObject
{
    Q_OBJECT
public:
    int shown = 0, hidden = 0, closed = 0;
    bool visible = true;
    Q_INVOKABLE void show() { ++shown; visible = true; }
    Q_INVOKABLE void hide() { ++hidden; visible = false; }
    Q_INVOKABLE void close() { ++closed; visible = false; }
};

// A tray that has room for icons unless `available` is false; counts the
// icons that exist.
class FakeTray : public QObject
{
    Q_OBJECT
public:
    bool available = true;
    int icons = 0, created = 0;
    QString lastSource;
    Q_INVOKABLE bool destroyIcon()
    {
        icons = 0;
        return true;
    }
    Q_INVOKABLE bool createIcon(const QString &source)
    {
        if (!available)
            return false;
        ++icons;
        ++created;
        lastSource = source;
        return true;
    }
Q_SIGNALS:
    void trayEvent(const QString &text);
};

class FakeTracker : public QObject
{
    Q_OBJECT
public:
    QStringList events;
    Q_INVOKABLE void track(const QString &name, const QString &category)
    {
        events << name + QLatin1Char('/') + category;
    }
};

} // namespace quorvel::test
