#pragma once
// The message lookup: answers a text request (English default, key, arguments)
// in its default locale, from the tables registered under locale names, with
// the English default wherever no table answers. Also the locale-name forms and
// the fallback resolution that the lookup and the table registry share.

#include "l10n/language_text_table.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorvel::l10n {

using NameTest = std::function<bool(const QString &name)>;
using TextTableFinder = std::function<const LanguageTextTable *(const QString &name)>;

// "en-us" -> "en_US"; names shorter than 5 characters or without a separator at
// position 2 or 3 stay as they are; a part after the separator of more than 3
// characters keeps its case ("zh_Hant_TW" stays).
QString canonicalLocaleName(const QString &name);
// "en_US" -> "en"; without a separator, lower case when shorter than 4 characters.
QString shortLocaleName(const QString &name);
// Swaps the old and new codes iw/he, fil/tl, id/in, no/nb; other names stay.
QString oldLocaleName(const QString &name);

// The name itself when the test holds for it, else the first of its fallback
// forms for which it holds (canonical, short, old, old of short, old of
// canonical, "fallback"), else ifNothingFound.
std::optional<QString> resolveLocaleName(const QString &name, const NameTest &exists,
                                         const std::optional<QString> &ifNothingFound);

// The lookup over registered tables: tables by locale name, never shrinking.
class RegisteredTextLookup
{
public:
    bool isRegistered(const QString &name) const { return m_tables.contains(name); }
    // Registers the table the finder gives for the name's canonical form under
    // the name and under that form; a registered name or a finder that gives no
    // table changes nothing.
    void registerLocale(const QString &name, const TextTableFinder &finder);
    // The table for a default locale, by fallback resolution over the registered
    // names; the last answer is remembered.
    const LanguageTextTable *tableForLocale(const QString &locale);

private:
    std::map<QString, const LanguageTextTable *> m_tables;
    std::optional<QString> m_lastLocale;
    const LanguageTextTable *m_lastTable = nullptr;
};

class MessageLookup
{
public:
    // The program's lookup; lives on the UI thread.
    static MessageLookup &instance();

    // The text of the key in the default locale; the English default when the
    // initial lookup is still installed, no table answers or the table lacks the key.
    QString message(const QString &englishDefault, const QString &key,
                    const MessageArguments &arguments = {});

    // Reading the default locale sets it to "en_US" when none has been set.
    QString defaultLocale();
    std::optional<QString> peekDefaultLocale() const { return m_defaultLocale; }
    void setDefaultLocale(const QString &localeName) { m_defaultLocale = localeName; }

    bool hasInitialLookup() const { return !m_registered; }
    // Installs what the maker makes when the initial lookup is still installed.
    void installIfInitial(const std::function<std::unique_ptr<RegisteredTextLookup>()> &maker);
    // Registers a name with the installed lookup (nothing while the initial one is).
    void registerLocale(const QString &name, const TextTableFinder &finder);
    // The installed lookup over registered tables, or nullptr.
    RegisteredTextLookup *registeredLookup() const { return m_registered.get(); }

private:
    std::unique_ptr<RegisteredTextLookup> m_registered;
    std::optional<QString> m_defaultLocale;
};

} // namespace quorvel::l10n
