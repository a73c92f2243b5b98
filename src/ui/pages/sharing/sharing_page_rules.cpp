/*
 * Passes QML's calls on to the free overlay-text and hit-area functions and keeps no state; an
 * empty shared screen goes in as no screen.
 */
#include "ui/pages/sharing/sharing_page_rules.h"

#include "ui/pages/sharing/sharing_hit_areas.h"
#include "ui/pages/sharing/sharing_overlay_text.h"

#include <QQuickItem>

namespace quorvel {

QString SharingPageRules::statsText(const QVariantMap &sample) const { return outboundStatsText(sample); }

QRect SharingPageRules::screenRect(QQuickItem *item, const QRect &sharedScreen) const
{
    return itemHitArea(item, sharedScreen.isEmpty() ? std::nullopt : std::optional<QRect>(sharedScreen))
        .value_or(QRect());
}

} // namespace quorvel
