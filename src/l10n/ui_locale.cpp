/*
 * Normalizes language and country codes and picks the locale the UI runs in. The constructor and
 * languageOfTag share one table of replaced language codes, so a stored locale and a system tag
 * are compared in the same form. Resolution looks at the language alone and ignores script and
 * country.
 */
#include "l10n/ui_locale.h"

#include <QRegularExpression>

namespace quorvel::l10n {
namespace {

QString replaced(const QString &code,
                 std::initializer_list<std::pair<const char *, const char *>> table)
{
    // Makes a single replacement and matches case exactly: "iw" becomes "he", but "IW" comes back
    // unchanged.
    for (const auto &[old, current] : table) {
        if (code == QLatin1String(old))
            return QString::fromLatin1(current);
    }
    return code;
}

QString currentLanguageCode(const QString &code)
{
    return replaced(code, {{"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}});
}

QString currentCountryCode(const QString &code)
{
    return replaced(code, {{"BU", "MM"},
                           {"DD", "DE"},
                           {"FX", "FR"},
                           {"TP", "TL"},
                           {"YD", "YE"},
                           {"ZR", "CD"}});
}

QString languageOfTag(const QString &tag)
{
    // Cuts at the first separator of either kind, then lowers the case before the table is
    // consulted: "IW-il" becomes "iw" and then "he". A tag without a separator is used whole.
    const qsizetype end = tag.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return currentLanguageCode((end < 0 ? tag : tag.left(end)).toLower());
}

} // namespace

// An absent country stays absent and is not turned into an empty one; the two compare as different
// and localeName treats them differently.
UiLocale::UiLocale(const QString &languageCode, std::optional<QString> scriptCode,
                   std::optional<QString> countryCode)
    : m_languageCode(currentLanguageCode(languageCode)), m_scriptCode(std::move(scriptCode)),
      m_countryCode(countryCode ? std::optional<QString>(currentCountryCode(*countryCode))
                                : std::nullopt)
{
}

QString UiLocale::localeName() const
{
    // A present but empty country drops the script too: "zh", "Hant" and "" give "zh" here but
    // "zh_Hant" from toString.
    if (m_countryCode && m_countryCode->isEmpty())
        return m_languageCode;
    return toString();
}

QString UiLocale::toString() const
{
    QString name = m_languageCode;
    if (m_scriptCode && !m_scriptCode->isEmpty())
        name += u'_' + *m_scriptCode;
    if (m_countryCode && !m_countryCode->isEmpty())
        name += u'_' + *m_countryCode;
    return name;
}

const QList<UiLocale> &supportedLocales()
{
    static const QList<UiLocale> locales = [] {
        QList<UiLocale> list;
        // "en" must stay first, since resolveUiLocale falls back to the first entry.
        for (const char *code : {"en", "da", "de", "es", "et", "fi", "fr", "ja", "lt", "lv", "no",
                                 "pl", "ru", "sv", "tr", "zh"})
            list.append(UiLocale(QString::fromLatin1(code)));
        return list;
    }();
    return locales;
}

UiLocale resolveUiLocale(const std::optional<UiLocale> &appLocale,
                         const QStringList &systemPreferredLanguages)
{
    // A given locale shuts out the system list completely: "it" resolves to English even when the
    // system prefers German.
    const QStringList wanted =
        appLocale ? QStringList{appLocale->languageCode()} : systemPreferredLanguages;
    // The outer loop follows the order of preference, so "it-IT", "de-DE", "fr" gives "de".
    for (const QString &tag : wanted) {
        const QString language = languageOfTag(tag);
        for (const UiLocale &supported : supportedLocales()) {
            if (supported.languageCode() == language)
                return supported;
        }
    }
    return supportedLocales().first();
}

} // namespace quorvel::l10n
