#pragma once
// LocalizedTexts: one accessor per catalogue key, answered by the message lookup
// in the language loaded last. Loading a language (LocalizedTexts::load, or the
// delegate) prepares its table, makes it the lookup's default locale and
// publishes a new instance as LocalizedTexts::current().

#include "l10n/language_text_table.h"
#include "l10n/message_catalogue.h"
#include "l10n/ui_locale.h"

#include <QObject>
#include <QString>

#include <memory>

namespace quorvel::l10n {

class LocalizedTexts
{
public:
#define QUORVEL_DECLARE_TEXT(key, text) QString key() const;
#define QUORVEL_NO_DECLARATION(key)
    QUORVEL_MESSAGE_CATALOGUE(QUORVEL_DECLARE_TEXT, QUORVEL_NO_DECLARATION)
#undef QUORVEL_DECLARE_TEXT
#undef QUORVEL_NO_DECLARATION

    QString present_wait(int seconds) const;
    QString v3_main_copy_rights(int year) const;
    QString v3_setting_app_version(int year, const QString &version) const;
    QString v3_setting_app_version_independent(int year, const QString &version) const;

    // The text of any key that has a fixed text; an empty text for any other name.
    QString text(const QString &key) const;

    // Loads the language of the locale; completes before it returns.
    static std::shared_ptr<const LocalizedTexts> load(const UiLocale &locale);

    // The instance of the latest completed load. Throws std::logic_error when no
    // language has been loaded yet.
    static std::shared_ptr<const LocalizedTexts> current();
    static std::shared_ptr<const LocalizedTexts> maybeCurrent();

private:
    LocalizedTexts() = default;
};

// The localization delegate of the UI: which locales it can load, and loading.
class LocalizedTextsDelegate
{
public:
    // True when a supported locale has the locale's language; script and country
    // are not looked at.
    static bool isSupported(const UiLocale &locale);
    static std::shared_ptr<const LocalizedTexts> load(const UiLocale &locale);
};

// Resolves a locale name to a table and registers it with the message lookup;
// false (and nothing changed) when no table serves the name.
bool initializeTextTables(const QString &localeName);

// Announces every completed load, with the canonical locale name.
class LocalizationEvents : public QObject
{
    Q_OBJECT
public:
    static LocalizationEvents *instance();
Q_SIGNALS:
    void loaded(const QString &localeName);
};

// "%s" filled by plain replacement: the first placeholder (as a printf-style
// formatter with one argument would), or every one. The value is never scanned
// for placeholders or markup.
QString fillPlaceholder(const QString &text, const QString &value);
QString fillEveryPlaceholder(const QString &text, const QString &value);

} // namespace quorvel::l10n
