/*
 * Hands a message to the platform first, then tells listeners through the signal.
 */
#include "ui/components/announcer.h"

namespace quorvel {

Announcer::Announcer(QObject *parent) : QObject(parent) {}

void Announcer::announce(const QString &message)
{
    platformAnnounce(message);
    Q_EMIT announced(message);
}

} // namespace quorvel
