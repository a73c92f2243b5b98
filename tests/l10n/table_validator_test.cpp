// Checks every language's text table against the facts its fixture lists
// (fixtures/<code>.json). Each fixture names the table and may give:
//   entries          number of keys the table answers: the catalogue's less
//                    those it lacks
//   lacking          the keys the table lacks (exactly these)
//   catalogueKeys    every key of the catalogue (exactly these)
//   equalToEnglish   the keys whose text equals the English one (exactly these)
//   texts            key -> exact text
//   matches          key -> regular expression that the whole text matches
//   startsWith       key -> how its text begins
//   placeholders     key -> number of "%s" (every other key holds none)
//   placeholdersPlacedAsInEnglish
//                    true: each "%s" stands where the English one does (first,
//                    last or inside the text)
//   lineBreaks       key -> number of line breaks (every other key holds none)
//   paragraphs       key -> lengths of its paragraphs (split at empty lines)
//   lengths          key -> length in UTF-16 units
//   trailingBlanks   the keys whose text ends with a blank (exactly these)
//   leadingBlanks    the keys whose text starts with a blank (exactly these)
//   doubleBlanks     the keys whose text holds two blanks in a row (exactly these)
//   numbersDifferingFromEnglish
//                    the keys whose numbers (runs of digits, in order) differ
//                    from those of the English text (exactly these)
//   occurrences      text -> {key -> count}: where the text stands, nowhere else
//   patterns         regular expression -> {key -> number of matches}, as
//                    occurrences
//   endings          text -> number of texts that end with it
//   sameText         groups of keys that share one text
//   splitEnglishTexts
//                    English text -> number of texts: keys that share one
//                    English text share one text here too, but for these
//   parametrised     [{key, arguments, text}]
// A table that breaks facts fails once, naming each key that breaks facts with
// the facts it breaks, then the facts of the whole table it breaks. A copy of
// a table with one fact broken must fail, naming that fact and no other key
// (L10nBrokenTableCopy, at the end).
#include "l10n/language_text_table.h"
#include "l10n/message_keys.h"
#include "l10n/text_table_registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string_view>
#include <vector>

namespace quorvel::l10n {
namespace {

using nlohmann::json;

QString qs(const json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// A text as a quoted string with its line breaks and the like escaped.
std::string quoted(const QString &text)
{
    return json(text.toStdString()).dump();
}

std::vector<std::string> fixtureFiles()
{
    std::vector<std::string> files;
    const QDir dir(QStringLiteral(L10N_FIXTURE_DIR));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        files.push_back(name.toStdString());
    return files;
}

json readFixture(const std::string &file)
{
    QFile in(QStringLiteral(L10N_FIXTURE_DIR "/") + QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return json();
    return json::parse(in.readAll().toStdString());
}

// The runs of digits of a text, in order.
QStringList numbers(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QStringList found;
    for (const QRegularExpressionMatch &match : digits.globalMatch(text))
        found << match.captured();
    return found;
}

// Where a text holds its placeholder.
enum class PlaceholderPlace { none, first, last, inside };

PlaceholderPlace placeholderPlace(const QString &text)
{
    if (!text.contains(QLatin1String("%s")))
        return PlaceholderPlace::none;
    if (text.startsWith(QLatin1String("%s")))
        return PlaceholderPlace::first;
    return text.endsWith(QLatin1String("%s")) ? PlaceholderPlace::last : PlaceholderPlace::inside;
}

// The checks of one table against the facts of one fixture.
class TableChecks
{
public:
    TableChecks(json fixture, const LanguageTextTable &table, const LanguageTextTable &english)
        : m_fixture(std::move(fixture)), m_language(m_fixture.at("language").get<std::string>()),
          m_table(&table), m_english(&english)
    {
        for (const auto &[key, function] : m_table->messages()) {
            if (!function.takesArguments())
                m_texts.emplace_back(key, function({}));
        }
    }

    // Runs every check. A table that breaks facts fails once, with a list of
    // each key that breaks facts and the facts it breaks, then the broken
    // facts of the whole table.
    void run()
    {
        checkKeys();
        checkTexts();
        checkForm();
        checkParametrised();
        if (m_keyFaults.empty() && m_tableFaults.empty())
            return;
        std::string report = m_language + ": the table breaks facts of its fixture";
        for (const auto &[key, faults] : m_keyFaults) {
            report += "\n" + m_language + " " + key.toStdString() + ":";
            for (const std::string &fault : faults)
                report += "\n  " + fault;
        }
        if (!m_tableFaults.empty())
            report += "\nthe whole table:";
        for (const std::string &fault : m_tableFaults)
            report += "\n  " + fault;
        ADD_FAILURE() << report;
    }

    // The keys that break facts, after run().
    std::set<std::string> faultyKeys() const
    {
        std::set<std::string> keys;
        for (const auto &[key, faults] : m_keyFaults)
            keys.insert(key.toStdString());
        return keys;
    }

private:
    void checkKeys();
    void checkTexts();
    void checkForm();
    void checkParametrised();
    void checkSplitEnglishTexts();

    void fault(const QString &key, std::string what)
    {
        m_keyFaults[key].push_back(std::move(what));
    }
    void tableFault(std::string what) { m_tableFaults.push_back(std::move(what)); }

    // The table's text of a key with a fixed text; null when the table lacks it.
    QString text(const QString &key) const
    {
        const MessageFunction *function = m_table->find(key);
        return function && !function->takesArguments() ? (*function)({}) : QString();
    }
    QString englishText(const QString &key) const
    {
        const MessageFunction *function = m_english->find(key);
        return function && !function->takesArguments() ? (*function)({}) : QString();
    }

    std::set<QString> keySet(const char *field) const
    {
        std::set<QString> keys;
        const json listed = m_fixture.value(field, json::array());
        for (const json &key : listed)
            keys.insert(qs(key));
        return keys;
    }

    // Exactly the listed keys hold the property.
    template <typename Predicate> void exactly(const char *field, Predicate holds)
    {
        const std::set<QString> listed = keySet(field);
        for (const auto &[key, value] : m_texts) {
            if (holds(key, value) != listed.contains(key))
                fault(key, std::string(field) +
                               (listed.contains(key) ? ": listed, but it does not hold for "
                                                     : ": not listed, but it holds for ") +
                               quoted(value));
        }
    }

    json m_fixture;
    std::string m_language;
    const LanguageTextTable *m_table;
    const LanguageTextTable *m_english;
    std::vector<std::pair<QString, QString>> m_texts; // the keys with a fixed text, and their texts
    std::vector<std::string> m_tableFaults;
    std::map<QString, std::vector<std::string>> m_keyFaults;
};

void TableChecks::checkKeys()
{
    if (!m_table->problems().isEmpty())
        tableFault("problems: " + m_table->problems().join(QStringLiteral("; ")).toStdString());
    if (m_fixture.contains("className") && m_table->className() != qs(m_fixture["className"]))
        tableFault("className: " + m_table->className().toStdString());

    const std::set<QString> lacking = keySet("lacking");
    const std::size_t entries = m_fixture.at("entries").get<std::size_t>();
    if (entries + lacking.size() != messageCatalogue().size()) {
        tableFault("entries: " + std::to_string(entries) + " and " +
                   std::to_string(lacking.size()) + " lacking do not make the catalogue's " +
                   std::to_string(messageCatalogue().size()));
    }
    for (const CatalogueEntry &entry : messageCatalogue()) {
        const QString key = QString::fromLatin1(entry.key);
        const MessageFunction *function = m_table->find(key);
        if ((function == nullptr) != lacking.contains(key))
            fault(key, function ? "lacking: listed, but the table has it"
                                : "lacking: the table lacks it");
        if (!function)
            continue;
        if (function->takesArguments() != (entry.englishText == nullptr))
            fault(key, function->takesArguments() ? "takes arguments, unlike the English"
                                                  : "takes no arguments, unlike the English");
        else if (!function->takesArguments() && (*function)({}).isEmpty())
            fault(key, "empty text");
    }
    for (const auto &[key, function] : m_table->messages()) {
        if (!findCatalogueEntry(key))
            fault(key, "outside the catalogue");
    }

    if (m_fixture.contains("catalogueKeys")) {
        std::set<QString> expected = keySet("catalogueKeys");
        for (const CatalogueEntry &entry : messageCatalogue()) {
            if (!expected.erase(QString::fromLatin1(entry.key)))
                tableFault(std::string("catalogueKeys: the catalogue has ") + entry.key +
                           ", the fixture not");
        }
        for (const QString &key : expected)
            tableFault("catalogueKeys: the fixture has " + key.toStdString() +
                       ", the catalogue not");
    }
}

void TableChecks::checkTexts()
{
    const json texts = m_fixture.value("texts", json::object());
    for (const auto &[key, expected] : texts.items()) {
        const QString k = QString::fromStdString(key);
        if (text(k) != qs(expected))
            fault(k, "texts: " + quoted(text(k)) + ", not " + quoted(qs(expected)));
    }
    const json openings = m_fixture.value("startsWith", json::object());
    for (const auto &[key, opening] : openings.items()) {
        const QString k = QString::fromStdString(key);
        if (!text(k).startsWith(qs(opening)))
            fault(k, "startsWith: " + quoted(text(k)) + " does not begin with " + opening.dump());
    }
    const json matches = m_fixture.value("matches", json::object());
    for (const auto &[key, pattern] : matches.items()) {
        const QString k = QString::fromStdString(key);
        const QRegularExpression expression(QRegularExpression::anchoredPattern(qs(pattern)));
        if (!expression.isValid())
            tableFault("matches: " + key + ": " + expression.errorString().toStdString());
        else if (!expression.match(text(k)).hasMatch())
            fault(k, "matches: " + quoted(text(k)) + " is not " + pattern.dump());
    }
    if (m_fixture.contains("equalToEnglish")) {
        exactly("equalToEnglish", [this](const QString &key, const QString &value) {
            return value == englishText(key);
        });
    }
    const json groups = m_fixture.value("sameText", json::array());
    for (const json &group : groups) {
        const QString first = qs(group.at(0));
        for (const json &key : group) {
            if (text(qs(key)) != text(first))
                fault(qs(key), "sameText: differs from " + first.toStdString());
        }
    }
    if (m_fixture.contains("splitEnglishTexts"))
        checkSplitEnglishTexts();
    if (m_fixture.contains("numbersDifferingFromEnglish")) {
        exactly("numbersDifferingFromEnglish", [this](const QString &key, const QString &value) {
            return m_english->find(key) && numbers(englishText(key)) != numbers(value);
        });
    }
}

void TableChecks::checkSplitEnglishTexts()
{
    struct Shared {
        QStringList keys;
        std::set<QString> texts;
    };
    std::map<QString, Shared> byEnglish;
    for (const auto &[key, value] : m_texts) {
        if (m_english->find(key)) {
            Shared &shared = byEnglish[englishText(key)];
            shared.keys << key;
            shared.texts.insert(value);
        }
    }
    const json splits = m_fixture["splitEnglishTexts"];
    for (const auto &[english, shared] : byEnglish) {
        const std::size_t expected = splits.value(english.toStdString(), std::size_t(1));
        if (shared.keys.size() > 1 && shared.texts.size() != expected) {
            tableFault(
                "splitEnglishTexts: " + shared.keys.join(QStringLiteral(", ")).toStdString() +
                " share the English " + quoted(english) + " but have " +
                std::to_string(shared.texts.size()) + " texts, not " + std::to_string(expected));
        }
    }
    for (const auto &[english, count] : splits.items()) {
        const auto it = byEnglish.find(QString::fromStdString(english));
        if (it == byEnglish.end() || it->second.keys.size() < 2)
            tableFault("splitEnglishTexts: no two keys share the English " + json(english).dump());
    }
}

void TableChecks::checkForm()
{
    static const QRegularExpression otherFormat(QStringLiteral("%[^s]|%$"));
    const json placeholders = m_fixture.value("placeholders", json::object());
    const json lineBreaks = m_fixture.value("lineBreaks", json::object());
    const bool placedAsInEnglish = m_fixture.value("placeholdersPlacedAsInEnglish", false);
    for (const auto &[key, value] : m_texts) {
        const std::string k = key.toStdString();
        if (value.count(QStringLiteral("%s")) != placeholders.value(k, 0))
            fault(key, "placeholders: " + std::to_string(value.count(QStringLiteral("%s"))));
        if (value.contains(otherFormat))
            fault(key, "format: a % other than %s");
        if (value.count(u'\n') != lineBreaks.value(k, 0))
            fault(key, "lineBreaks: " + std::to_string(value.count(u'\n')));
        if (value.contains(u'\r') || value.contains(u'\t'))
            fault(key, "a carriage return or a tab");
        if (placedAsInEnglish && placeholderPlace(value) != placeholderPlace(englishText(key)))
            fault(key, "placeholdersPlacedAsInEnglish: " + quoted(value) + " against the English " +
                           quoted(englishText(key)));
    }
    exactly("trailingBlanks", [](const QString &, const QString &v) { return v.endsWith(u' '); });
    exactly("leadingBlanks", [](const QString &, const QString &v) { return v.startsWith(u' '); });
    exactly("doubleBlanks",
            [](const QString &, const QString &v) { return v.contains(QLatin1String("  ")); });

    const json lengthFacts = m_fixture.value("lengths", json::object());
    for (const auto &[key, length] : lengthFacts.items()) {
        const QString k = QString::fromStdString(key);
        if (text(k).size() != length.get<qsizetype>())
            fault(k, "lengths: " + std::to_string(text(k).size()) + ", not " + length.dump());
    }
    const json paragraphFacts = m_fixture.value("paragraphs", json::object());
    for (const auto &[key, lengths] : paragraphFacts.items()) {
        const QString k = QString::fromStdString(key);
        std::vector<qsizetype> actual;
        for (const QString &paragraph : text(k).split(QStringLiteral("\n\n")))
            actual.push_back(paragraph.size());
        if (actual != lengths.get<std::vector<qsizetype>>())
            fault(k, "paragraphs: " + json(actual).dump() + ", not " + lengths.dump());
    }
    const json occurrences = m_fixture.value("occurrences", json::object());
    for (const auto &[needle, counts] : occurrences.items()) {
        const QString n = QString::fromStdString(needle);
        for (const auto &[key, value] : m_texts) {
            if (value.count(n) != counts.value(key.toStdString(), 0))
                fault(key, "occurrences of " + quoted(n) + ": " + std::to_string(value.count(n)));
        }
    }
    const json patterns = m_fixture.value("patterns", json::object());
    for (const auto &[pattern, counts] : patterns.items()) {
        const QRegularExpression expression(QString::fromStdString(pattern));
        if (!expression.isValid()) {
            tableFault("patterns: " + pattern + ": " + expression.errorString().toStdString());
            continue;
        }
        for (const auto &[key, value] : m_texts) {
            if (value.count(expression) != counts.value(key.toStdString(), 0))
                fault(key, "patterns " + pattern + ": " + std::to_string(value.count(expression)) +
                               " matches");
        }
    }
    const json endings = m_fixture.value("endings", json::object());
    for (const auto &[ending, count] : endings.items()) {
        QStringList ends;
        for (const auto &[key, value] : m_texts) {
            if (value.endsWith(QString::fromStdString(ending)))
                ends << key;
        }
        // The keys, where few enough to read.
        if (ends.size() != count.get<qsizetype>())
            tableFault("endings: " + std::to_string(ends.size()) + " texts end with " +
                       json(ending).dump() + ", not " + count.dump() +
                       (ends.size() <= 10 ? ": " + ends.join(QStringLiteral(", ")).toStdString()
                                          : std::string()));
    }
}

void TableChecks::checkParametrised()
{
    const json samples = m_fixture.value("parametrised", json::array());
    for (const json &sample : samples) {
        const QString key = qs(sample.at("key"));
        MessageArguments arguments;
        for (const json &argument : sample.at("arguments")) {
            if (argument.is_number_integer())
                arguments << argument.get<int>();
            else
                arguments << qs(argument);
        }
        const MessageFunction *function = m_table->find(key);
        if (!function)
            fault(key, "parametrised: the table lacks it");
        else if ((*function)(arguments) != qs(sample.at("text")))
            fault(key, "parametrised: " + quoted((*function)(arguments)) + " for " +
                           sample.at("arguments").dump());
    }
}

class L10nTableValidator : public ::testing::TestWithParam<std::string>
{
};

TEST_P(L10nTableValidator, TableMeetsItsFixture)
{
    const json fixture = readFixture(GetParam());
    ASSERT_TRUE(fixture.is_object()) << GetParam();
    const LanguageTextTable *table = findExactTextTable(qs(fixture.at("language")));
    ASSERT_NE(table, nullptr) << "no table for " << GetParam();
    TableChecks(fixture, *table, *findExactTextTable(QStringLiteral("en"))).run();
}

INSTANTIATE_TEST_SUITE_P(Tables, L10nTableValidator, ::testing::ValuesIn(fixtureFiles()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return info.param.substr(0, info.param.find('.'));
                         });

// A copy of a language's table with one fact broken on purpose: the checks of
// the language's fixture fail exactly once, naming the fact and the key, and
// name no other key as breaking a fact, where the intact copy passes them. One
// row per broken fact.
struct BrokenFact {
    const char *name; // the row's test name
    const char *language;
    const char *key;
    // The first occurrence of `from` in the key's text becomes `to`; without
    // `from`, `to` is the whole text, added when the table lacks the key.
    const char *from;
    const char *to;
    const char *fact; // the fixture's fact that the failure must name
};

void PrintTo(const BrokenFact &fact, std::ostream *out)
{
    *out << fact.name;
}

const BrokenFact kBrokenFacts[] = {
    // A product name.
    {"EnglishProductName", "en", "v3_present_touch_back_dialog_description", "Quorvel uses",
     "Quorvex uses", "occurrences of \"Quorvel\""},
    // A text equal to the English one.
    {"GermanKnowledgeBaseAsInEnglish", "de", "v3_lbl_main_knowledge_base", "Knowledge Base",
     "Wissensdatenbank", "equalToEnglish"},
    // The length of a long text.
    {"GermanLongTextLength", "de", "v3_present_touch_back_dialog_description", "(IFP).", "(IFP). ",
     "lengths"},
    // A number.
    {"DanishNumber", "da", "v3_main_moderator_input_limit", "20", "25",
     "numbersDifferingFromEnglish"},
    // The typographic apostrophe.
    {"DanishApostrophe", "da", "v3_setting_privacy_policy_description", "\u2019", "'",
     "occurrences of \"\u2019\""},
    // The Spanish label loses the blank after its colon.
    {"SpanishBlankAfterColon", "es", "main_update_error_detail", nullptr,
     "Descripción:", "trailingBlanks"},
    // The Estonian notice loses the two blanks that end each of its lines.
    {"EstonianBlanksEndingLines", "et", "v3_present_end_information", nullptr,
     "Ekraani jagamine on peatatud.\nKogu jagamisaeg %s.", "trailingBlanks"},
    // The Finnish case ending joins the receiver's name without a blank.
    {"FinnishCaseEnding", "fi", "v3_main_receive_app_receive_from", "%s:lta", "%s :lta", "texts"},
    // The length of a long French text.
    {"FrenchLongTextLength", "fr", "v3_present_touch_back_dialog_description", "(IFP)", "(IFPs)",
     "lengths"},
    // Japanese has no counterpart of the English closing dots.
    {"JapaneseClosingDots", "ja", "moderator_wait", nullptr,
     "モデレーターが発表者を選択するまでお待ちください...", "endings: 1 texts end with \".\""},
    // The Chinese table lacks the exit dialog's close label.
    {"ChineseCloseLabel", "zh", "v3_lbl_v3_exit_close", nullptr, "關閉", "lacking"},
    // The Lithuanian name of Lithuanian, where the table names English.
    {"LithuanianLanguageName", "lt", "main_language_name", nullptr, "Lietuvių", "texts"},
    // The English word of the Latvian pause label capitalised like its "On".
    {"LatvianPauseOff", "lv", "v3_lbl_sharing_pause_off", nullptr, "Pauze Off", "texts"},
    // Norwegian has no doubled blank where the English text has one.
    {"NorwegianDoubleBlank", "no", "v3_lbl_select_screen_source_name", nullptr, "Skjermkilde:  %s",
     "doubleBlanks"},
    // Swedish keeps the English name of the touchback feature.
    {"SwedishTouchbackAsInEnglish", "sv", "main_touch_back", nullptr, "Pekstyrning",
     "equalToEnglish"},
    // A shorter first paragraph of the Polish privacy statement.
    {"PolishPrivacyParagraph", "pl", "v3_setting_privacy_policy_description", "jako ściśle poufne",
     "jako poufne", "paragraphs"},
    // The misspelt word of the Russian limit message stays as it is.
    {"RussianLimitMessageWording", "ru", "main_display_code_exceed", "Достугнуто", "Достигнуто",
     "texts"},
    // The Russian OK in Latin letters, where the table holds Cyrillic.
    {"RussianLatinOk", "ru", "v3_present_screen_full_action", nullptr, "OK",
     "occurrences of \"ОК\""},
    // The dotted capital I where Turkish writes the dotless one.
    {"TurkishDotlessCapitalI", "tr", "moderator_exit", nullptr, "ÇİKİŞ", "texts"},
};

// What the checks of the fixture report for a table, caught instead of failing
// this test.
struct Report {
    std::vector<std::string> failures;
    std::set<std::string> faultyKeys;
};

Report reportFor(const json &fixture, const LanguageTextTable &table)
{
    TableChecks checks(fixture, table, *findExactTextTable(QStringLiteral("en")));
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        checks.run();
    }
    Report report{{}, checks.faultyKeys()};
    for (int i = 0; i < results.size(); ++i)
        report.failures.emplace_back(results.GetTestPartResult(i).message());
    return report;
}

class L10nBrokenTableCopy : public ::testing::TestWithParam<BrokenFact>
{
};

TEST_P(L10nBrokenTableCopy, FailsOnceNamingTheFact)
{
    const BrokenFact &fact = GetParam();
    const json fixture = readFixture(std::string(fact.language) + ".json");
    ASSERT_TRUE(fixture.is_object()) << fact.language;
    const auto &descriptors = textTableDescriptors();
    const auto descriptor =
        std::find_if(descriptors.begin(), descriptors.end(),
                     [&](const auto &d) { return std::string_view(d.code) == fact.language; });
    ASSERT_NE(descriptor, descriptors.end());
    const TextTableData &data = descriptor->data();
    const auto copy = [&](const std::vector<TextEntry> &entries) {
        return LanguageTextTable(QString::fromLatin1(fact.language),
                                 QString::fromLatin1(descriptor->className),
                                 TextTableData{entries, data.parametrised});
    };

    std::vector<TextEntry> entries(data.entries.begin(), data.entries.end());
    EXPECT_EQ(reportFor(fixture, copy(entries)).failures, std::vector<std::string>())
        << "the intact copy";

    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const TextEntry &e) {
        return std::string_view(e.key) == fact.key;
    });
    QByteArray broken = fact.to;
    if (fact.from) {
        ASSERT_NE(entry, entries.end()) << "no entry for the key";
        broken = entry->text;
        const qsizetype at = broken.indexOf(fact.from);
        ASSERT_GE(at, 0) << "the text holds no \"" << fact.from << "\"";
        broken.replace(at, qsizetype(std::strlen(fact.from)), fact.to);
    }
    if (entry != entries.end())
        entry->text = broken.constData();
    else
        entries.push_back({fact.key, broken.constData()});

    const Report report = reportFor(fixture, copy(entries));
    ASSERT_EQ(report.failures.size(), 1u);
    const std::string &failure = report.failures.front();
    EXPECT_THAT(failure, ::testing::HasSubstr(fact.key));
    EXPECT_THAT(failure, ::testing::HasSubstr(std::string("\n  ") + fact.fact)) << "the fact";
    // Where a fact of the whole table is the one broken, no key need break one.
    EXPECT_THAT(report.faultyKeys, ::testing::Each(std::string(fact.key))) << failure;
}

INSTANTIATE_TEST_SUITE_P(Facts, L10nBrokenTableCopy, ::testing::ValuesIn(kBrokenFacts),
                         [](const ::testing::TestParamInfo<BrokenFact> &info) {
                             return info.param.name;
                         });

} // namespace
} // namespace quorvel::l10n
