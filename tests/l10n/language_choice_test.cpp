// The language choice: the language list, the system language name, the stored
// choice under "app_language" and the locale the UI resolves to.
#include "base/logging.h"
#include "base/preferences.h"
#include "l10n/pref_language_provider.h"
#include "l10n/system_locale.h"
#include "l10n/ui_locale.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quorvel::l10n {
namespace {

const QString kKey = QStringLiteral("app_language");

// Gives each test an en_US system locale and a record of the Info log lines. The preference store
// is shared by the whole suite and not emptied between tests, so a language stored by one test is
// still there for the next.
class L10nLanguageChoice : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Static, so the folder outlives the suite: the preferences object is shared by the
        // process and keeps its path. The path is set before a test first asks for that object.
        static QTemporaryDir dir;
        Preferences::setStoreFile(dir.filePath(QStringLiteral("preferences.ini")));
    }
    void SetUp() override
    {
        overrideSystemLocaleForTesting(QStringLiteral("en_US"), {QStringLiteral("en-US")});
        // Other levels are dropped so that checks on the last line see only Info messages. The
        // sink holds this fixture's pointer, which is why TearDown must remove it.
        m_sink = addLogSink([this](const LogRecord &record) {
            if (record.level == LogLevel::Info)
                m_lines << record.message;
        });
    }
    void TearDown() override
    {
        removeLogSink(m_sink);
        clearSystemLocaleOverride();
    }

    // A provider whose stored choice has been loaded.
    std::unique_ptr<PrefLanguageProvider> loadedProvider()
    {
        auto provider = std::make_unique<PrefLanguageProvider>(Preferences::instance());
        // The load notifies later, from the event loop, so a spy made right after construction
        // still catches it. EXPECT is used because ASSERT can't leave a function that returns a
        // value.
        QSignalSpy changed(provider.get(), &PrefLanguageProvider::changed);
        EXPECT_TRUE(changed.wait(2000));
        return provider;
    }

    QStringList m_lines;
    int m_sink = 0;
};

// First in this file: the store is still empty when the suite runs in one process.
TEST_F(L10nLanguageChoice, NothingStoredFollowsTheSystem)
{
    // A repeated or shuffled run gets here with a stored name, which would win over the system's
    // language.
    if (Preferences::instance().contains(kKey))
        GTEST_SKIP() << "an earlier test in this process stored a language";
    overrideSystemLocaleForTesting(QStringLiteral("de_DE"), {QStringLiteral("de-DE")});
    // Built by hand, not through loadedProvider, because the checks need the moment between
    // construction and the end of the load.
    auto provider = std::make_unique<PrefLanguageProvider>(Preferences::instance());
    ASSERT_FALSE(m_lines.isEmpty());
    EXPECT_EQ(m_lines.last(), QStringLiteral("PrefLanguageProvider: _load"));
    QSignalSpy changed(provider.get(), &PrefLanguageProvider::changed);
    ASSERT_TRUE(changed.wait(2000)) << "the load notifies also when nothing is stored";
    // The load has finished with an empty name, so the names below come from the system: de_DE
    // gives "Deutsch", and that gives "de".
    EXPECT_EQ(m_lines.last(), QStringLiteral("_language: "));
    EXPECT_EQ(provider->language(), QString());
    EXPECT_EQ(provider->currentLanguageName(), QStringLiteral("Deutsch"));
    EXPECT_EQ(provider->currentLocaleName(), QStringLiteral("de"));
    EXPECT_FALSE(Preferences::instance().contains(kKey)) << "nothing is stored until a pick";
}

TEST_F(L10nLanguageChoice, LanguageListInPageOrder)
{
    QStringList rows;
    for (const auto &[name, locale] : PrefLanguageProvider::languages())
        rows << name + u'=' + locale.toString();
    // One joined string checks names, locales and order together.
    EXPECT_EQ(rows.join(u' '),
              QStringLiteral("Danish=da Deutsch=de English=en Espa\u00f1ol=es Estonian=et "
                             "Finnish=fi Fran\u00e7ais=fr Latvian=lv Lithuanian=lt Norwegian=no "
                             "Swedish=sv \u7e41\u9ad4\u4e2d\u6587=zh_Hant_TW \u65e5\u672c\u8a9e=ja"));
    // Every entry but the Chinese one has the empty text as its country code.
    for (const auto &[name, locale] : PrefLanguageProvider::languages())
        EXPECT_EQ(locale.localeName(), locale.languageCode() == u"zh" ? QStringLiteral("zh_Hant_TW")
                                                                    : locale.languageCode());
}

TEST_F(L10nLanguageChoice, SystemLanguageName)
{
    // The load is not awaited, so a name stored by an earlier test has no say and the current name
    // follows the system.
    const PrefLanguageProvider provider(Preferences::instance());
    // The part before the underscore decides, compared exactly: "fr_CA" gives Français and every
    // zh region the one Chinese entry. "de-DE" has no underscore, "DE_de" has the wrong case and
    // "nb" is not "no", so these fall back to English.
    const std::pair<const char *, QString> cases[] = {
        {"de_DE", QStringLiteral("Deutsch")},
        {"en", QStringLiteral("English")},
        {"zh_TW", QStringLiteral("\u7e41\u9ad4\u4e2d\u6587")},
        {"zh_CN", QStringLiteral("\u7e41\u9ad4\u4e2d\u6587")},
        {"zh_HK", QStringLiteral("\u7e41\u9ad4\u4e2d\u6587")},
        {"ja_JP", QStringLiteral("\u65e5\u672c\u8a9e")},
        {"fi_FI", QStringLiteral("Finnish")},
        {"fr_CA", QStringLiteral("Fran\u00e7ais")},
        {"lv_LV", QStringLiteral("Latvian")},
        {"no_NO", QStringLiteral("Norwegian")},
        {"nb_NO", QStringLiteral("English")},
        {"pl_PL", QStringLiteral("English")},
        {"pt-BR", QStringLiteral("English")},
        {"de-DE", QStringLiteral("English")},
        {"DE_de", QStringLiteral("English")},
        {"", QStringLiteral("English")},
    };
    // The same provider serves all cases, so the system locale must be read anew on each call.
    for (const auto &[system, expected] : cases) {
        overrideSystemLocaleForTesting(QString::fromLatin1(system), {});
        EXPECT_EQ(provider.systemLanguageName(), expected) << system;
        EXPECT_EQ(provider.currentLanguageName(), expected) << system;
        EXPECT_TRUE(provider.currentLocale().has_value()) << system;
    }
}

TEST_F(L10nLanguageChoice, PickIsStoredAndLoadedNextTime)
{
    auto provider = loadedProvider();
    // Made after the load has notified, so the count of 1 is the pick's own signal.
    QSignalSpy changed(provider.get(), &PrefLanguageProvider::changed);
    provider->setLanguage(QStringLiteral("\u65e5\u672c\u8a9e"));
    EXPECT_EQ(changed.count(), 1);
    // What is stored is the name as listed, not the locale code "ja".
    EXPECT_EQ(Preferences::instance().stringValue(kKey, {}), QStringLiteral("\u65e5\u672c\u8a9e"));

    // German as the system language tells a stored choice from the fallback: before the load the
    // name is "Deutsch", afterwards the Japanese one.
    overrideSystemLocaleForTesting(QStringLiteral("de_DE"), {QStringLiteral("de-DE")});
    auto next = std::make_unique<PrefLanguageProvider>(Preferences::instance());
    EXPECT_EQ(next->currentLanguageName(), QStringLiteral("Deutsch")) << "before the load";
    auto loaded = loadedProvider();
    EXPECT_EQ(m_lines.last(), QStringLiteral("_language: \u65e5\u672c\u8a9e"));
    EXPECT_EQ(loaded->currentLanguageName(), QStringLiteral("\u65e5\u672c\u8a9e")) << "the stored name wins";
    EXPECT_EQ(loaded->currentLocaleName(), QStringLiteral("ja"));
}

// A stored name is reported as it stands even if the list lacks it, but only an exact match has a
// locale: "deutsch" keeps its name and gets none. An empty name counts as no choice and follows
// the en_US system locale.
TEST_F(L10nLanguageChoice, StoredNamesOutsideTheList)
{
    struct Case {
        QString stored;
        QString currentName;
        QString localeName; // "" = none
    };
    const Case cases[] = {
        {QString(), QStringLiteral("English"), QStringLiteral("en")}, // as if nothing stored
        {QStringLiteral("deutsch"), QStringLiteral("deutsch"), QString()},
        {QStringLiteral("Polski"), QStringLiteral("Polski"), QString()},
        {QStringLiteral("Deutsch"), QStringLiteral("Deutsch"), QStringLiteral("de")},
    };
    for (const Case &c : cases) {
        // Written before the provider is built, since its load reads the store.
        Preferences::instance().setString(kKey, c.stored);
        auto provider = loadedProvider();
        EXPECT_EQ(provider->currentLanguageName(), c.currentName) << c.stored.toStdString();
        EXPECT_EQ(provider->currentLocaleName(), c.localeName) << c.stored.toStdString();
    }
}

// A chosen locale wins over the system's list and is reduced to its table's code, so zh_Hant_TW
// gives "zh". Without one, the first system entry with a table decides: "pt-BR" is passed over for
// "fr-FR", and "nb-NO" alone or an empty list ends at "en". Polish and Turkish resolve although
// the language list doesn't offer them.
TEST_F(L10nLanguageChoice, UiLocaleResolution)
{
    const UiLocale zhTw(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW"));
    struct Case {
        std::optional<UiLocale> chosen;
        QStringList system;
        const char *expected;
    };
    const Case cases[] = {
        {zhTw, {QStringLiteral("de-DE")}, "zh"},
        {UiLocale(QStringLiteral("de"), std::nullopt, QString()), {QStringLiteral("ja-JP")}, "de"},
        {std::nullopt, {QStringLiteral("de-DE"), QStringLiteral("de")}, "de"},
        {std::nullopt, {QStringLiteral("pl-PL")}, "pl"},
        {std::nullopt, {QStringLiteral("tr")}, "tr"},
        {std::nullopt, {QStringLiteral("nb-NO")}, "en"},
        {std::nullopt, {QStringLiteral("pt-BR"), QStringLiteral("fr-FR")}, "fr"},
        {std::nullopt, {}, "en"},
    };
    // Both inputs are passed in, so neither the stored choice nor the overridden system locale
    // plays a part here.
    for (const Case &c : cases)
        EXPECT_EQ(resolveUiLocale(c.chosen, c.system).toString(), QLatin1String(c.expected))
            << c.system.join(u',').toStdString();
}

} // namespace
} // namespace quorvel::l10n
