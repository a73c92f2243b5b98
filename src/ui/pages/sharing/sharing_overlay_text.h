#pragma once
// The sharing page's statistics overlay: eight lines about the outgoing video,
// built from one sample as OutboundStatsModel gives it (a map of the present
// fields; an absent field prints as "null").

#include <QString>
#include <QVariantMap>

namespace quorvel {

// The value with a fixed number of decimals, the nearest value taken and an
// exact half rounded away from zero (2.5 -> "3"); "NaN", "Infinity" and
// "-Infinity" for the values that have no digits.
QString fixedDecimals(double value, int decimals);

QString outboundStatsText(const QVariantMap &sample);

} // namespace quorvel
