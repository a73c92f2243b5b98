/*
 * Answers the program's text accessors through the shared message lookup and switches the language
 * they answer in. An accessor hands its key and English default to the lookup. A load prepares the
 * table, sets the default locale, publishes a new instance and then emits the loaded signal.
 * Instances hold no texts of their own, so one obtained before a later load follows the new
 * language too.
 */
#include "l10n/localized_texts.h"

#include "l10n/message_keys.h"
#include "l10n/message_lookup.h"
#include "l10n/text_table_data.h"
#include "l10n/text_table_registry.h"

#include <stdexcept>

namespace quorvel::l10n {
namespace {

// Returns a reference so that load can replace the pointer in place; it is null until the first
// load.
std::shared_ptr<const LocalizedTexts> &currentInstance()
{
    static std::shared_ptr<const LocalizedTexts> instance;
    return instance;
}

QString ask(const QString &englishDefault, const char *key, const MessageArguments &arguments = {})
{
    return MessageLookup::instance().message(englishDefault, QLatin1String(key), arguments);
}

} // namespace

// #key turns the accessor's name into its lookup key: TEXT(main_present, "Next") defines
// main_present(), which asks for "main_present" with "Next" as the default.
#define QUORVEL_DEFINE_TEXT(key, text)                                                             \
    QString LocalizedTexts::key() const { return ask(QString::fromUtf8(text), #key); }
// Parametrised keys expand to nothing here, because their accessors need typed parameters and are
// written out below.
#define QUORVEL_NO_DEFINITION(key)
QUORVEL_MESSAGE_CATALOGUE(QUORVEL_DEFINE_TEXT, QUORVEL_NO_DEFINITION)
#undef QUORVEL_DEFINE_TEXT
#undef QUORVEL_NO_DEFINITION

QString LocalizedTexts::present_wait(int seconds) const
{
    const MessageArguments arguments{seconds};
    return ask(presentWaitText(arguments), "present_wait", arguments);
}

QString LocalizedTexts::v3_main_copy_rights(int year) const
{
    const MessageArguments arguments{year};
    return ask(copyRightsText(arguments), "v3_main_copy_rights", arguments);
}

QString LocalizedTexts::v3_setting_app_version(int year, const QString &version) const
{
    // The order matters, since arguments are read by index: year is 0 and version is 1, for the
    // English default and the lookup alike.
    const MessageArguments arguments{year, version};
    return ask(appVersionText(arguments), "v3_setting_app_version", arguments);
}

QString LocalizedTexts::v3_setting_app_version_independent(int year, const QString &version) const
{
    const MessageArguments arguments{year, version};
    return ask(appVersionIndependentText(arguments), "v3_setting_app_version_independent",
               arguments);
}

QString LocalizedTexts::text(const QString &key) const
{
    const CatalogueEntry *entry = findCatalogueEntry(key);
    if (!entry || !entry->englishText)
        return {};
    return ask(QString::fromUtf8(entry->englishText), entry->key);
}

std::shared_ptr<const LocalizedTexts> LocalizedTexts::load(const UiLocale &locale)
{
    const QString name = canonicalLocaleName(locale.localeName());
    initializeTextTables(name);
    MessageLookup::instance().setDefaultLocale(name);
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<const LocalizedTexts> texts(new LocalizedTexts);
    currentInstance() = texts;
    // Emitted last, so a directly connected slot that calls current() gets the new instance.
    Q_EMIT LocalizationEvents::instance()->loaded(name);
    return texts;
}

std::shared_ptr<const LocalizedTexts> LocalizedTexts::current()
{
    if (!currentInstance())
        throw std::logic_error("LocalizedTexts read before any language was loaded");
    return currentInstance();
}

std::shared_ptr<const LocalizedTexts> LocalizedTexts::maybeCurrent() { return currentInstance(); }

bool LocalizedTextsDelegate::isSupported(const UiLocale &locale)
{
    for (const UiLocale &supported : supportedLocales()) {
        if (supported.languageCode() == locale.languageCode())
            return true;
    }
    return false;
}

std::shared_ptr<const LocalizedTexts> LocalizedTextsDelegate::load(const UiLocale &locale)
{
    return LocalizedTexts::load(locale);
}

bool initializeTextTables(const QString &localeName)
{
    const std::optional<QString> resolved =
        resolveLocaleName(localeName, hasTextTableLoader, std::nullopt);
    if (!resolved)
        return false;
    textTableLoaders().at(*resolved)();
    MessageLookup &lookup = MessageLookup::instance();
    lookup.installIfInitial(createTextLookup);
    // Registered under the resolved name, which can differ from the one requested.
    lookup.registerLocale(*resolved, findTextTableFor);
    return true;
}

LocalizationEvents *LocalizationEvents::instance()
{
    static LocalizationEvents events;
    return &events;
}

QString fillPlaceholder(const QString &text, const QString &value)
{
    QString filled = text;
    const qsizetype at = filled.indexOf(QLatin1String("%s"));
    // The 2 is the length of "%s". "Select %s" with "English" matches at 7 and gives "Select
    // English"; a text without a placeholder comes back unchanged.
    if (at >= 0)
        filled.replace(at, 2, value);
    return filled;
}

QString fillEveryPlaceholder(const QString &text, const QString &value)
{
    QString filled = text;
    return filled.replace(QLatin1String("%s"), value);
}

} // namespace quorvel::l10n
