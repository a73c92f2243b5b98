#pragma once
// The UI's locale value (language, optional script, optional country) and the
// sixteen locales the UI supports, with the rule that picks one of them.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel::l10n {

class UiLocale
{
public:
    // Deprecated language subtags ("iw", "in", ...) and region subtags ("BU",
    // "DD", ...) are replaced by their successors.
    explicit UiLocale(const QString &languageCode, std::optional<QString> scriptCode = std::nullopt,
                      std::optional<QString> countryCode = std::nullopt);

    const QString &languageCode() const { return m_languageCode; }
    const std::optional<QString> &scriptCode() const { return m_scriptCode; }
    const std::optional<QString> &countryCode() const { return m_countryCode; }

    // The name the message lookup knows the locale by, before canonical form:
    // the language code alone when the country code is the empty text, else the
    // language, "_" script and "_" country, each where present and not empty.
    QString localeName() const;
    // Text form for logs and QML: "zh_Hant_TW", "en".
    QString toString() const;

    friend bool operator==(const UiLocale &, const UiLocale &) = default;

private:
    QString m_languageCode;
    std::optional<QString> m_scriptCode;
    std::optional<QString> m_countryCode;
};

// en, da, de, es, et, fi, fr, ja, lt, lv, no, pl, ru, sv, tr, zh: English first.
const QList<UiLocale> &supportedLocales();

// The supported locale the UI runs in: for a given locale, the supported locale
// of its language; without one, the first of the system's preferred languages
// ("de-DE", "de", ...) that a supported locale has; English when nothing matches.
UiLocale resolveUiLocale(const std::optional<UiLocale> &appLocale,
                         const QStringList &systemPreferredLanguages);

} // namespace quorvel::l10n
