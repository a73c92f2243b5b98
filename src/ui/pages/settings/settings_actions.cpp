/*
 * Turns the settings page's calls into work for the collaborators in m_parts. The knowledge-base,
 * update and feedback actions report their event first and then act, so the event does not depend
 * on the outcome. Both links pass through openExternalLink(), which checks the address before
 * calling the opener. The tracker, update check and text scale are optional, and a step without
 * its collaborator is skipped.
 */
#include "ui/pages/settings/settings_actions.h"

#include "base/event_tracking.h"
#include "base/logging.h"
#include "base/qml_singletons.h"
#include "base/text_scale_provider.h"

#include <QDesktopServices>

namespace quorvel {

QUrl knowledgeBaseUrl(const QString &siteBase, const QString &languageName)
{
    QString base = siteBase;
    // The paths below begin with "/", so a base ending in "/" or "//" would otherwise give doubled
    // slashes.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString path = languageName == QStringLiteral("繁體中文")
        ? QStringLiteral("/kb/t_CN/quorvel-overview/quorvel")
        : QStringLiteral("/kb/en_US/quorvel-overview/quorvel");
    return QUrl(base + path);
}

bool isOpenableExternalLink(const QUrl &url)
{
    // QUrl stores the scheme in lower case, so "HTTPS" passes too; a relative address has no
    // scheme and fails.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QString textSizeOptionLabel(const QString &name, double factor)
{
    return name + QStringLiteral(" (") + QString::number(factor, 'f', 1) + QLatin1Char(')');
}

SettingsActions::SettingsActions(Parts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    // With this default in place, openExternalLink() can call openUrl without testing it.
    if (!m_parts.openUrl)
        m_parts.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

SettingsActions *SettingsActions::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<SettingsActions>(engine, "SettingsActions");
}

bool SettingsActions::openExternalLink(const QUrl &url)
{
    if (!isOpenableExternalLink(url)) {
        // User info and query can carry private data, so both are kept out of the log.
        appLogger().warning(QStringLiteral("Settings: not opening a link that is not an https address: ")
                            + url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        return false;
    }
    return m_parts.openUrl(url);
}

void SettingsActions::track(const char *name)
{
    if (m_parts.tracker)
        m_parts.tracker->trackEvent(QString::fromLatin1(name), EventCategory::setting);
}

void SettingsActions::openKnowledgeBase(const QString &languageName)
{
    track("click_news");
    openExternalLink(knowledgeBaseUrl(m_parts.knowledgeBaseSite, languageName));
}

void SettingsActions::checkForUpdates(QObject *page)
{
    track("click_check_update");
    if (m_parts.checkForUpdates)
        m_parts.checkForUpdates(page);
}

void SettingsActions::openFeedback()
{
    track("click_feedback");
    openExternalLink(QUrl(m_parts.feedbackFormUrl));
}

void SettingsActions::trackLanguageChoice() { track("click_language"); }

void SettingsActions::chooseTextSize(const QString &option)
{
    if (m_parts.textScale)
        m_parts.textScale->setOptionKey(option);
}

} // namespace quorvel
