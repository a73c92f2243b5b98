/*
 * Writes a receiver as compact JSON and checks by plain character tests that outside text is a
 * number or an IPv4 literal.
 */
#include "connection/discovery/receiver_device.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace quorvel {

QString ReceiverDevice::toJson() const
{
    const QJsonObject object{{QStringLiteral("uuid"), uuid},           {QStringLiteral("name"), name},
                             {QStringLiteral("type"), type},           {QStringLiteral("displayCode"), displayCode},
                             {QStringLiteral("ip"), ip},               {QStringLiteral("port"), port}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool isDigitsOnly(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Compared with '0' to '9' because QChar::isDigit also accepts the digits of other scripts.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isDottedIpv4(const QString &text)
{
    if (text.size() > 15)
        return false;
    // Empty parts are kept, so "10..0.7" gives four parts and fails on the empty one below.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        // "010" is read as octal by some resolvers: only plain decimal passes.
        if (!isDigitsOnly(part) || part.size() > 3 || (part.size() > 1 && part.front() == QLatin1Char('0')))
            return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace quorvel
