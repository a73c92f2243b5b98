#include "ui/components/announcer.h"

#include "base/logging.h"

namespace quorvel {

// Stand-in: no announcement channel to the screen reader here, so the text is logged.
void platformAnnounce(const QString &message)
{
    appLogger().info(QStringLiteral("Announcement (logged only, no screen-reader channel): ")
                     + message);
}

} // namespace quorvel
