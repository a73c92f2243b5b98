/*
 * Reports the system's locale name and preferred languages, either from QLocale or from fixed
 * answers held in one shared override. Both queries check the override first, so setting it
 * switches them together, and clearing it sends them back to the system. Nothing is cached, so the
 * next call sees a change at once.
 */
#include "l10n/system_locale.h"

#include <QLocale>

#include <optional>

namespace quorvel::l10n {
namespace {

// Both answers are held together, so a test cannot fix one and leave the other to the system.
struct Override {
    QString localeName;
    QStringList preferred;
};

// Returns a reference, so that callers can assign or reset the shared value as well as read it.
// The optional separates "no override" from an override whose name or list is empty, which counts
// as a real answer.
std::optional<Override> &systemOverride()
{
    static std::optional<Override> value;
    return value;
}

} // namespace

QString systemLocaleName()
{
    if (systemOverride())
        return systemOverride()->localeName;
    return QLocale::system().name();
}

QStringList systemPreferredLanguages()
{
    if (systemOverride())
        return systemOverride()->preferred;
    return QLocale::system().uiLanguages();
}

void overrideSystemLocaleForTesting(const QString &localeName, const QStringList &preferred)
{
    // Replaces an earlier override as a whole. The value lasts for the rest of the process, so a
    // test that sets it should clear it before another test relies on the system's answers.
    systemOverride() = Override{localeName, preferred};
}

void clearSystemLocaleOverride() { systemOverride().reset(); }

} // namespace quorvel::l10n
