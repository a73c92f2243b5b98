#pragma once
// Announcements to assistive technologies (a connect error, a toast).
//
// Qt 6.4 offers no announcement call, so each platform gives its own form. On
// Linux the text goes through Qt's accessibility bridge to the AT-SPI bus, as
// the text of a status line (which screen readers read politely); every
// announcement is also logged.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class Announcer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Announcer(QObject *parent = nullptr);

    Q_INVOKABLE void announce(const QString &message);

Q_SIGNALS:
    void announced(const QString &message);
};

// The platform's form of one announcement.
void platformAnnounce(const QString &message);

} // namespace quorvel
