/*
 * Holds the settings panel's current page and chosen licence, and gives QML their names and texts.
 * Integers from QML go through the int overload of setPage(), which lets only known pages on to
 * the typed overload, where the state changes. The licence is kept as an index and looked up at
 * each read, so -1 yields empty strings.
 */
#include "ui/pages/settings/setting_page_notifier.h"

#include "base/qml_singletons.h"
#include "ui/pages/settings/license_entries.h"

namespace quorvel {

QString settingPageName(SettingPageState page)
{
    switch (page) {
    case SettingPageState::language:
        return QStringLiteral("language");
    case SettingPageState::accessibility:
        return QStringLiteral("accessibility");
    case SettingPageState::legalPolicy:
        return QStringLiteral("legalPolicy");
    case SettingPageState::licenses:
        return QStringLiteral("licenses");
    }
    return {};
}

QString settingPageText(SettingPageState page)
{
    return QStringLiteral("SettingPageState.") + settingPageName(page);
}

SettingPageNotifier::SettingPageNotifier(QObject *parent) : QObject(parent) {}

SettingPageNotifier *SettingPageNotifier::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<SettingPageNotifier>(engine, "SettingPageNotifier");
}

QString SettingPageNotifier::licenseName() const
{
    const LicenseEntry *entry = licenseEntryAt(m_license);
    return entry ? entry->name : QString();
}

QString SettingPageNotifier::licenseText() const
{
    const LicenseEntry *entry = licenseEntryAt(m_license);
    return entry ? entry->licenseText : QString();
}

void SettingPageNotifier::setPage(SettingPageState page, int licenseIndex)
{
    m_page = page;
    m_license = licenseEntryAt(licenseIndex) ? licenseIndex : -1;
    // Going from legalPolicy (2) to licenses (5) leaves m_lastMain at 2.
    if (static_cast<int>(page) <= 4)
        m_lastMain = page;
    Q_EMIT pageChanged();
}

void SettingPageNotifier::setPage(int page, int licenseIndex)
{
    // Guards the cast: 3 and 4, for example, match no enumerator and return without a signal.
    switch (page) {
    case Language:
    case Accessibility:
    case LegalPolicy:
    case Licenses:
        setPage(static_cast<SettingPageState>(page), licenseIndex);
        return;
    default:
        return;
    }
}

} // namespace quorvel
