#include "ui/pages/sharing/sharing_overlay_text.h"

#include <cmath>
#include <cstdio>

namespace quorvel {

namespace {

QString printed(double value, int decimals)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return QString::fromLatin1(buffer);
}

// True when the value lies exactly halfway between two printable values.
bool isExactHalf(double value, int decimals)
{
    // A double that is exactly halfway has at most decimals + 1 decimal
    // places; anything else differs from the halfway point well within 20
    // more places at the magnitudes a tie can have.
    const QString digits = printed(std::fabs(value), decimals + 21);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString tail = digits.mid(point + 1 + decimals);
    if (tail.isEmpty() || tail.front() != QLatin1Char('5'))
        return false;
    for (qsizetype i = 1; i < tail.size(); ++i) {
        if (tail.at(i) != QLatin1Char('0'))
            return false;
    }
    return true;
}

QString text(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble());
    return value.toString();
}

QString fixed(const QVariant &value, int decimals)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    return fixedDecimals(value.toDouble(), decimals);
}

} // namespace

QString fixedDecimals(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (isExactHalf(value, decimals)) {
        // printf rounds an exact half to even; step just past it instead.
        const double away = std::nextafter(value, value > 0 ? INFINITY : -INFINITY);
        return printed(away, decimals);
    }
    return printed(value, decimals);
}

QString outboundStatsText(const QVariantMap &sample)
{
    const auto field = [&sample](const char *name) { return sample.value(QLatin1String(name)); };
    return QStringLiteral("Res ") + text(field("frameWidth")) + QLatin1Char('x') + text(field("frameHeight"))
        + QStringLiteral(" FPS: ") + fixed(field("framesPerSecond"), 0)
        + QStringLiteral("\nTargetBitrate: ") + fixed(field("targetBitrate"), 0)
        + QStringLiteral("\nContentType: ") + text(field("contentType"))
        + QStringLiteral("\nQualityLimitationReason: ") + text(field("qualityLimitationReason"))
        + QStringLiteral("\npliCount: ") + text(field("pliCount"))
        + QStringLiteral("\nPacketSendDelay: ") + fixed(field("packetSendDelayAvgMs"), 2)
        + QStringLiteral(" ms\nEncoder: ") + text(field("encoderImplementation"))
        + QStringLiteral("\nEncodeTime: ") + fixed(field("encodeTimeAvgMs"), 2) + QLatin1Char('\n');
}

} // namespace quorvel
