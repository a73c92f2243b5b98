/*
 * Defines short key-to-text tables for four languages and registers each under its language code.
 * The tables are constants at namespace scope, so the pointers handed over on installation stay
 * valid for the tests. Only Danish also supplies a formatting function.
 */
#include "fixture_tables.h"

#include "l10n/text_table_registry.h"

namespace quorvel::l10n::test {
namespace {

// Arguments 0 and 1 fill the text: "App" and "2.0" give "[da] App v2.0".
QString danishVersion(const MessageArguments &arguments)
{
    return QStringLiteral("[da] ") + argumentText(arguments, 0) + QStringLiteral(" v")
           + argumentText(arguments, 1);
}

const TextEntry kDanish[] = {
    {"v3_main_display_code", "[da] Display code"},
    {"v3_main_receive_app_receive_from", "[da] Receive from %s"},
};
const TextEntry kGerman[] = {
    {"v3_main_display_code", "[de] Display code"},
    {"v3_setting_language", "[de] Language"},
};
const TextEntry kJapanese[] = {
    {"v3_main_display_code", "[ja] Display code"},
};
// Like the real Chinese table: no close label, no privacy statement, and a
// subtitle without the receiver's name.
const TextEntry kChinese[] = {
    {"v3_main_display_code", "[zh] Display code"},
    {"v3_present_select_screen_subtitle", "[zh] Choose what to share"},
};

// The function is matched by position, third of four; moving it would attach it to another text.
const TextTableData kDanishData{kDanish, {nullptr, nullptr, danishVersion, nullptr}};
const TextTableData kGermanData{kGerman, {}};
const TextTableData kJapaneseData{kJapanese, {}};
const TextTableData kChineseData{kChinese, {}};

} // namespace

void installFixtureTables()
{
    setTextTableDataForTesting(QStringLiteral("da"), &kDanishData);
    setTextTableDataForTesting(QStringLiteral("de"), &kGermanData);
    setTextTableDataForTesting(QStringLiteral("ja"), &kJapaneseData);
    setTextTableDataForTesting(QStringLiteral("zh"), &kChineseData);
}

} // namespace quorvel::l10n::test
