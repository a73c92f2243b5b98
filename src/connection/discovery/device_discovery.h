#pragma once
// The app-wide list of receivers found on the local network.
//
// The holder's surface as the application shell provides it: the DNS-SD browse
// and the UDP probe that fill the list are added by the discovery work that
// follows. Until then the list stays empty.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class DeviceDiscovery : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString serviceType READ serviceType CONSTANT)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)

public:
    explicit DeviceDiscovery(QObject *parent = nullptr);

    static QString serviceType() { return QStringLiteral("_kx-quorvel._tcp"); }
    QVariantList devices() const { return m_devices; }

Q_SIGNALS:
    void devicesChanged();

private:
    QVariantList m_devices;
};

} // namespace quorvel
