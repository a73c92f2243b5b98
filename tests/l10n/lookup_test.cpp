// Locale names, the table registry, loading a language and the lookup's
// fallback to the English default.
#include "fixture_tables.h"

#include "l10n/localized_texts.h"
#include "l10n/message_lookup.h"
#include "l10n/text_table_registry.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvel::l10n {
namespace {

// Follows a locale name from its spelling to a text table and on to the message shown, including
// the cases where no table is found. The tests climb from the name functions through the registry
// and its loaders to LocalizedTexts::load(), then read the outcome through displayCode() and
// registered(). The current texts, the default locale and the registrations belong to the process,
// not to the fixture, so a test can start with a language already loaded. Tests that need
// untouched state skip themselves in that case; the others load the language they check.
class L10nLookup : public ::testing::Test
{
protected:
    void SetUp() override { test::installFixtureTables(); }

    // Needs a loaded language: current() throws std::logic_error until the first load.
    static QString displayCode() { return LocalizedTexts::current()->v3_main_display_code(); }
    static RegisteredTextLookup &registered()
    {
        // The pointer can be null, so a missing lookup ends the test with a message instead of a
        // null dereference.
        RegisteredTextLookup *lookup = MessageLookup::instance().registeredLookup();
        if (!lookup)
            throw std::logic_error("no lookup installed");
        return *lookup;
    }
};

TEST_F(L10nLookup, LocaleNameForms)
{
    struct Case {
        const char *name, *canonical, *shortForm, *oldForm;
    };
    // The short form keeps a two- or three-letter language and lowers its case, so "EN" gives
    // "en", while "x", "Hant" and "english" come back whole. The old form swaps "nb" and "no" in
    // both directions and returns a name it does not know untouched, separator included: "en-us"
    // stays "en-us".
    const Case cases[] = {
        {"en-us", "en_US", "en", "en-us"},
        {"en_US", "en_US", "en", "en_US"},
        {"zh_Hant_TW", "zh_Hant_TW", "zh", "zh_Hant_TW"},
        {"fil-ph", "fil_PH", "fil", "fil-ph"},
        {"nb", "nb", "nb", "no"},
        {"no", "no", "no", "nb"},
        {"iw", "iw", "iw", "he"},
        {"in", "in", "in", "id"},
        {"tl", "tl", "tl", "fil"},
        {"EN", "EN", "en", "EN"},
        {"Hant", "Hant", "Hant", "Hant"},
        {"x", "x", "x", "x"},
        {"english", "english", "english", "english"},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(canonicalLocaleName(name), QLatin1String(c.canonical)) << c.name;
        EXPECT_EQ(shortLocaleName(name), QLatin1String(c.shortForm)) << c.name;
        EXPECT_EQ(oldLocaleName(name), QLatin1String(c.oldForm)) << c.name;
    }
}

TEST_F(L10nLookup, RegistryFindsTablesByExactCodeAndByFallback)
{
    const LanguageTextTable *english = findExactTextTable(QStringLiteral("en"));
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->className(), QStringLiteral("EnglishTextTable"));
    EXPECT_EQ(findExactTextTable(QStringLiteral("en")), english) << "one instance per language";
    // The exact search normalises nothing, so another case, an added country or script, a
    // three-letter code and an empty name all miss.
    for (const char *name : {"EN", "en_US", "eng", "", "zh_Hant"})
        EXPECT_EQ(findExactTextTable(QString::fromLatin1(name)), nullptr) << name;

    struct Case {
        const char *name;
        const char *code; // nullptr: no table
    };
    // "nb_NO" has no table under its own name or its short form "nb", and arrives at "no" through
    // the old form of "nb". "iw" and "he" are each other's replacement but neither has a table,
    // and "fallback" gives null, not English.
    const Case cases[] = {
        {"en_US", "en"}, {"en-us", "en"},  {"zh_Hant_TW", "zh"}, {"zh_TW", "zh"},
        {"nb_NO", "no"}, {"nb", "no"},     {"no", "no"},         {"pt_BR", nullptr},
        {"iw", nullptr}, {"he", nullptr},  {"", nullptr},        {"fallback", nullptr},
    };
    for (const Case &c : cases) {
        const LanguageTextTable *table = findTextTableFor(QString::fromLatin1(c.name));
        // A missing table reads as "none", so one comparison covers both outcomes and localeName()
        // is not called on null.
        const QString code = table ? table->localeName() : QStringLiteral("none");
        EXPECT_EQ(code, QLatin1String(c.code ? c.code : "none")) << c.name;
    }
}

TEST_F(L10nLookup, LoadersExistForTheSixteenCodesOnly)
{
    QStringList codes;
    // The codes are joined in iteration order and compared as one string, so a new language has to
    // appear in the expected list at its sorted place.
    for (const auto &[code, loader] : textTableLoaders())
        codes << code;
    EXPECT_EQ(codes.join(u','), QStringLiteral("da,de,en,es,et,fi,fr,ja,lt,lv,no,pl,ru,sv,tr,zh"));
    for (const QString &code : codes)
        EXPECT_TRUE(hasTextTableLoader(code)) << code.toStdString();
    // Loaders are matched by exact code: "nb" has none, although findTextTableFor() finds the
    // Norwegian table for it.
    for (const char *name : {"en_US", "EN", "nb", "zh_Hant", ""})
        EXPECT_FALSE(hasTextTableLoader(QString::fromLatin1(name))) << name;
}

TEST_F(L10nLookup, TablesAreMadeOnFirstAsk)
{
    // Each case runs in a fresh process under ctest; run alone, nothing has
    // asked for Norwegian or Swedish before this point.
    if (isTextTableMade(QStringLiteral("no")))
        GTEST_SKIP() << "the Norwegian table was made by an earlier test in this process";
    EXPECT_FALSE(hasTextTableLoader(QStringLiteral("nb")));
    EXPECT_FALSE(isTextTableMade(QStringLiteral("no"))) << "a loader test makes nothing";
    // Asking whether the table exists also makes it, so the checks that expect no table have to
    // come before this line.
    EXPECT_TRUE(textTableExists(QStringLiteral("no")));
    EXPECT_TRUE(isTextTableMade(QStringLiteral("no")));
    EXPECT_FALSE(isTextTableMade(QStringLiteral("sv")));
}

TEST_F(L10nLookup, NothingIsLoadedAtStart)
{
    if (LocalizedTexts::maybeCurrent())
        GTEST_SKIP() << "a language was loaded by an earlier test in this process";
    EXPECT_THROW(LocalizedTexts::current(), std::logic_error);
    EXPECT_TRUE(MessageLookup::instance().hasInitialLookup());
    // With no language loaded the answer is the first argument, the English default, and not the
    // key.
    EXPECT_EQ(MessageLookup::instance().message(QStringLiteral("Display code"),
                                                QStringLiteral("v3_main_display_code")),
              QStringLiteral("Display code"));
}

TEST_F(L10nLookup, DelegateSupportsByLanguageOnly)
{
    struct Case {
        UiLocale locale;
        bool supported;
    };
    // Script and country play no part: en_GB passes as "en" and zh_Hant_TW as "zh". "nb" is
    // refused even though the registry would find a table for it. UiLocale turns "iw" into "he",
    // so the last two rows ask about the same language.
    const Case cases[] = {
        {UiLocale(QStringLiteral("en")), true},
        {UiLocale(QStringLiteral("en"), std::nullopt, QStringLiteral("GB")), true},
        {UiLocale(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW")), true},
        {UiLocale(QStringLiteral("no")), true},
        {UiLocale(QStringLiteral("nb")), false},
        {UiLocale(QStringLiteral("pt")), false},
        {UiLocale(QStringLiteral("he")), false},
        {UiLocale(QStringLiteral("iw")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocalizedTextsDelegate::isSupported(c.locale), c.supported)
            << c.locale.toString().toStdString();
}

TEST_F(L10nLookup, LocaleNameOfALocale)
{
    // An absent country and an empty one differ: with script "Hant", none gives "zh_Hant", but an
    // empty string drops the script too and gives "zh".
    const std::optional<QString> none;
    const QString empty;
    EXPECT_EQ(UiLocale(QStringLiteral("en"), none, empty).localeName(), QStringLiteral("en"));
    EXPECT_EQ(UiLocale(QStringLiteral("zh"), QStringLiteral("Hant"), empty).localeName(),
              QStringLiteral("zh"));
    EXPECT_EQ(UiLocale(QStringLiteral("zh"), QStringLiteral("Hant"), none).localeName(),
              QStringLiteral("zh_Hant"));
    // The country keeps its case here; it becomes "en_US" only when the locale is loaded.
    EXPECT_EQ(UiLocale(QStringLiteral("en"), none, QStringLiteral("us")).localeName(),
              QStringLiteral("en_us"));
    // Deprecated subtags are replaced when the locale is made.
    EXPECT_EQ(UiLocale(QStringLiteral("iw"), none, QStringLiteral("DD")).localeName(),
              QStringLiteral("he_DE"));
}

TEST_F(L10nLookup, LoadingTraditionalChineseResolvesByShortForm)
{
    const auto texts =
        LocalizedTexts::load(UiLocale(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW")));
    // The default locale keeps the full name while the table is registered under "zh", so a
    // message has to be resolved from one to the other.
    EXPECT_EQ(MessageLookup::instance().peekDefaultLocale(), QStringLiteral("zh_Hant_TW"));
    EXPECT_TRUE(registered().isRegistered(QStringLiteral("zh")));
    EXPECT_EQ(texts->v3_main_display_code(), QStringLiteral("[zh] Display code"));
    // Keys the table lacks show their English defaults.
    EXPECT_EQ(texts->v3_lbl_v3_exit_close(), QStringLiteral("close"));
    EXPECT_TRUE(texts->v3_setting_privacy_policy_description().startsWith(u"Tessavine respects"));
}

TEST_F(L10nLookup, NorwegianBokmalReachesTheNorwegianTableByItsOldForm)
{
    EXPECT_TRUE(initializeTextTables(QStringLiteral("nb_NO")));
    // Registration uses the code of the table that was found, not the name that was asked for.
    EXPECT_TRUE(registered().isRegistered(QStringLiteral("no")));
    EXPECT_FALSE(registered().isRegistered(QStringLiteral("nb_NO")));
    LocalizedTexts::load(UiLocale(QStringLiteral("nb"), std::nullopt, QStringLiteral("NO")));
    EXPECT_EQ(MessageLookup::instance().peekDefaultLocale(), QStringLiteral("nb_NO"));
    // The default locale is "nb_NO", so this text is reached only by shortening to "nb" and then
    // taking the old form "no".
    EXPECT_EQ(displayCode(), QStringLiteral("Visningskode"));
}

TEST_F(L10nLookup, ALanguageWithoutTableShowsEnglishAfterAnother)
{
    // Danish goes first so that a leftover Danish answer would show up after the switch to a
    // language without a table.
    LocalizedTexts::load(UiLocale(QStringLiteral("da")));
    EXPECT_EQ(displayCode(), QStringLiteral("[da] Display code"));

    EXPECT_FALSE(initializeTextTables(QStringLiteral("pt_BR")));
    const auto before = LocalizedTexts::current();
    const auto texts = LocalizedTexts::load(UiLocale(QStringLiteral("pt"), std::nullopt, QStringLiteral("BR")));
    EXPECT_NE(texts, before) << "a new instance all the same";
    EXPECT_EQ(MessageLookup::instance().peekDefaultLocale(), QStringLiteral("pt_BR"));
    // Danish is still registered, but the lookup starts from "pt_BR", finds nothing under it or
    // "pt", and returns the default text.
    EXPECT_EQ(displayCode(), QStringLiteral("Display code"));
    EXPECT_TRUE(registered().isRegistered(QStringLiteral("da"))) << "registrations stay";

    LocalizedTexts::load(UiLocale(QStringLiteral("da")));
    EXPECT_EQ(displayCode(), QStringLiteral("[da] Display code"));
}

TEST_F(L10nLookup, EnglishWithACountryIsRegisteredAsEnglish)
{
    const auto texts = LocalizedTexts::load(UiLocale(QStringLiteral("en"), std::nullopt, QStringLiteral("us")));
    EXPECT_EQ(MessageLookup::instance().peekDefaultLocale(), QStringLiteral("en_US"));
    EXPECT_TRUE(registered().isRegistered(QStringLiteral("en")));
    EXPECT_EQ(texts->v3_main_display_code(), QStringLiteral("Display code"));
}

TEST_F(L10nLookup, EveryInstanceAnswersInTheLanguageLoadedLast)
{
    const auto first = LocalizedTexts::load(UiLocale(QStringLiteral("da")));
    const auto second = LocalizedTexts::load(UiLocale(QStringLiteral("da")));
    EXPECT_NE(first, second);
    EXPECT_EQ(first->v3_main_display_code(), second->v3_main_display_code());

    // An instance holds no language of its own: it asks the shared lookup at each call, so the one
    // made for Danish now answers in Japanese.
    LocalizedTexts::load(UiLocale(QStringLiteral("ja")));
    EXPECT_EQ(first->v3_main_display_code(), QStringLiteral("[ja] Display code"));
    EXPECT_EQ(LocalizedTexts::current()->v3_main_display_code(), QStringLiteral("[ja] Display code"));
}

TEST_F(L10nLookup, RegistrationIsByCanonicalFormAndNeverRepeats)
{
    // A separate lookup starts empty, so the count below does not depend on what earlier tests
    // registered.
    RegisteredTextLookup lookup;
    int asked = 0;
    const LanguageTextTable *english = findExactTextTable(QStringLiteral("en"));
    // The finder receives the canonical name, "en_US" for "en-us", and counts how often it is
    // asked.
    const TextTableFinder finder = [&](const QString &name) {
        ++asked;
        EXPECT_EQ(name, QStringLiteral("en_US"));
        return english;
    };
    lookup.registerLocale(QStringLiteral("en-us"), finder);
    // The name is already registered, so this call returns without asking the finder and the count
    // stays at 1.
    lookup.registerLocale(QStringLiteral("en-us"), finder);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(lookup.isRegistered(QStringLiteral("en-us")));
    EXPECT_TRUE(lookup.isRegistered(QStringLiteral("en_US")));
    EXPECT_EQ(lookup.tableForLocale(QStringLiteral("en_us")), english) << "by canonical form";
    EXPECT_EQ(lookup.tableForLocale(QStringLiteral("de")), nullptr);

    // A finder that returns null leaves no entry behind, so the name does not count as registered.
    lookup.registerLocale(QStringLiteral("xx"), [](const QString &) { return nullptr; });
    EXPECT_FALSE(lookup.isRegistered(QStringLiteral("xx")));
}

} // namespace
} // namespace quorvel::l10n
