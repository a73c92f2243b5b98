#include "ui/pages/sharing/sharing_page_rules.h"

#include "ui/pages/sharing/sharing_hit_areas.h"
#include "ui/pages/sharing/sharing_overlay_text.h"

#include <QQuickItem>

namespace quorvel {

QString SharingPageRules::statsText(const QVariantMap &sample) const { return outboundStatsText(sample); }

QRect SharingPageRules::screenRect(QQuickItem *item, int sharedScreenIndex) const
{
    return itemHitArea(item, sharedScreenIndex).value_or(QRect());
}

} // namespace quorvel
