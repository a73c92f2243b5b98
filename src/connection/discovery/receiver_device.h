#pragma once
// One receiver that discovery found on the local network, and the checks
// every outside value passes before it is listed or connected to.
//
// A device is immutable. Each one listed gets its own `instance` number, so a
// page can tell the very device it picked from a newer entry for the same
// receiver (a replacement is a different device even with equal fields).

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

struct ReceiverDevice {
    Q_GADGET
    QML_VALUE_TYPE(receiverDevice)
    Q_PROPERTY(QString uuid MEMBER uuid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString type MEMBER type CONSTANT)
    Q_PROPERTY(QString displayCode MEMBER displayCode CONSTANT)
    Q_PROPERTY(QString ip MEMBER ip CONSTANT)
    Q_PROPERTY(int port MEMBER port CONSTANT)
    Q_PROPERTY(qint64 instance MEMBER instance CONSTANT)
    Q_PROPERTY(bool valid READ isValid CONSTANT)
public:
    static constexpr int kPort = 5100;
    static QString serviceType() { return QStringLiteral("_kx-quorvel._tcp"); }

    QString uuid;
    // Outside text: shown as plain text only.
    QString name;
    QString type = serviceType();
    QString displayCode;
    QString ip;
    int port = kPort;
    // 0 until the device list takes it in.
    qint64 instance = 0;

    bool isValid() const { return !ip.isEmpty(); }
    // {"uuid", "name", "type", "displayCode", "ip", "port"}.
    QString toJson() const;
    bool operator==(const ReceiverDevice &) const = default;
};

// A dotted IPv4 literal with four decimal parts of 0 to 255 ("10.0.0.7"), never
// a host name or another spelling of an address.
bool isDottedIpv4(const QString &text);
// Not empty and only the characters 0 to 9.
bool isDigitsOnly(const QString &text);

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::ReceiverDevice)
