#include "ui/pages/settings/setting_page_notifier.h"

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

SettingPageNotifier::SettingPageNotifier(QObject *parent) : QObject(parent) {}

} // namespace quorvel
