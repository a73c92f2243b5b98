// The messages that take arguments, and filling "%s" placeholders.
#include "fixture_tables.h"

#include "l10n/localized_texts.h"

#include <gtest/gtest.h>

namespace quorvel::l10n {
namespace {

// Values get into a text in two ways: methods of the loaded texts take arguments and build the
// whole sentence, while other texts carry "%s" and are passed to fillPlaceholder() or
// fillEveryPlaceholder(). Each test loads its language first, because messages answer in the
// language loaded last and an earlier test may have left another one.
class L10nMessages : public ::testing::Test
{
protected:
    void SetUp() override { test::installFixtureTables(); }
};

TEST_F(L10nMessages, EnglishParametrisedMessages)
{
    const auto texts = LocalizedTexts::load(UiLocale(QStringLiteral("en")));
    // Numbers are inserted as bare digits; the years below carry no group separator, so 2026 does
    // not become "2,026".
    EXPECT_EQ(texts->present_wait(30),
              QStringLiteral("Please select a screen to share within 30 seconds..."));
    EXPECT_EQ(texts->v3_main_copy_rights(2026),
              QStringLiteral("Copyright \u00a9 Tessavine Corporation 2026. All rights reserved."));
    EXPECT_EQ(texts->v3_setting_app_version(2026, QStringLiteral("2.3.1")),
              QStringLiteral("Quorvel \u00a92026. version 2.3.1"));
    // Differs from the message above by the " (Ind.)" suffix; the version is inserted as given, so
    // "-rc1" survives.
    EXPECT_EQ(texts->v3_setting_app_version_independent(2027, QStringLiteral("2.3.1-rc1")),
              QStringLiteral("Quorvel \u00a92027. version 2.3.1-rc1 (Ind.)"));
}

TEST_F(L10nMessages, ATableAnswersWithItsOwnFunctionOrTheEnglishForm)
{
    const auto texts = LocalizedTexts::load(UiLocale(QStringLiteral("da")));
    // The Danish function replaces the whole sentence, not just its words, so it is free to
    // arrange year and version differently from English.
    EXPECT_EQ(texts->v3_setting_app_version(2026, QStringLiteral("1.0")), QStringLiteral("[da] 2026 v1.0"));
    // The stand-in Danish table has no independent-version function.
    EXPECT_EQ(texts->v3_setting_app_version_independent(2026, QStringLiteral("1.0")),
              QStringLiteral("Quorvel \u00a92026. version 1.0 (Ind.)"));
}

TEST_F(L10nMessages, PlaceholdersAreFilledAsPlainText)
{
    const auto texts = LocalizedTexts::load(UiLocale(QStringLiteral("en")));
    struct Case {
        QString text, value, first, every;
    };
    // The "%s and %s" row is the one that tells the two functions apart: the first gives "x and
    // %s", the second "x and x". In the "<b>%s</b>" row the value itself holds a placeholder, so
    // filling must not scan inserted text again; repeating until no "%s" is left would never end.
    const Case cases[] = {
        // Both blanks after the colon stay.
        {texts->v3_lbl_select_screen_source_name(), QStringLiteral("Display 1"),
         QStringLiteral("Screen source:  Display 1"), QStringLiteral("Screen source:  Display 1")},
        // No name: the trailing blank stays.
        {texts->v3_main_receive_app_receive_from(), QString(), QStringLiteral("Receive from "),
         QStringLiteral("Receive from ")},
        // Outside text is inserted as it is: no markup, no second round of placeholders.
        {texts->v3_lbl_setting_select(), QStringLiteral("<b>%s</b>"),
         QStringLiteral("Select <b>%s</b>"), QStringLiteral("Select <b>%s</b>")},
        {QStringLiteral("%s and %s"), QStringLiteral("x"), QStringLiteral("x and %s"),
         QStringLiteral("x and x")},
        // A text without a placeholder ignores the value.
        {QStringLiteral("Choose what to share"), QStringLiteral("Room 4"),
         QStringLiteral("Choose what to share"), QStringLiteral("Choose what to share")},
        {texts->v3_present_end_information(), QStringLiteral("00:12:05"),
         QStringLiteral("Screen sharing has stopped.\nTotal sharing time 00:12:05."),
         QStringLiteral("Screen sharing has stopped.\nTotal sharing time 00:12:05.")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fillPlaceholder(c.text, c.value), c.first) << c.text.toStdString();
        EXPECT_EQ(fillEveryPlaceholder(c.text, c.value), c.every) << c.text.toStdString();
    }
}

TEST_F(L10nMessages, ASubtitleWithoutPlaceholderShowsWithoutTheName)
{
    const auto texts =
        LocalizedTexts::load(UiLocale(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW")));
    // The Chinese subtitle has no "%s", so the name is dropped and not appended.
    EXPECT_EQ(fillPlaceholder(texts->v3_present_select_screen_subtitle(), QStringLiteral("Room 4")),
              QStringLiteral("[zh] Choose what to share"));
}

} // namespace
} // namespace quorvel::l10n
