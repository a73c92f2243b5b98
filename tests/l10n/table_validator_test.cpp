// Checks every language's text table against the facts its fixture lists
// (fixtures/<code>.json). Each fixture names the table and may give:
//   entries          number of keys the table answers
//   lacking          the keys the table lacks (exactly these)
//   catalogueKeys    every key of the catalogue (exactly these)
//   equalToEnglish   the keys whose text equals the English one (exactly these)
//   texts            key -> exact text
//   placeholders     key -> number of "%s" (every other key holds none)
//   lineBreaks       key -> number of line breaks (every other key holds none)
//   paragraphs       key -> lengths of its paragraphs (split at empty lines)
//   lengths          key -> length in UTF-16 units
//   trailingBlanks   the keys whose text ends with a blank (exactly these)
//   leadingBlanks    the keys whose text starts with a blank (exactly these)
//   doubleBlanks     the keys whose text holds two blanks in a row (exactly these)
//   occurrences      text -> {key -> count}: where the text stands, nowhere else
//   sameText         groups of keys that share one text
//   parametrised     [{key, arguments, text}]
// A failure names the language and the key.
#include "l10n/language_text_table.h"
#include "l10n/message_keys.h"
#include "l10n/text_table_registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace quorvel::l10n {
namespace {

using nlohmann::json;

QString qs(const json &value) { return QString::fromStdString(value.get<std::string>()); }

std::vector<std::string> fixtureFiles()
{
    std::vector<std::string> files;
    const QDir dir(QStringLiteral(L10N_FIXTURE_DIR));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        files.push_back(name.toStdString());
    return files;
}

class L10nTableValidator : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        QFile file(QStringLiteral(L10N_FIXTURE_DIR "/") + QString::fromStdString(GetParam()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam();
        m_fixture = json::parse(file.readAll().toStdString());
        m_language = m_fixture.at("language").get<std::string>();
        m_table = findExactTextTable(QString::fromStdString(m_language));
        ASSERT_NE(m_table, nullptr) << "no table for " << m_language;
        m_english = findExactTextTable(QStringLiteral("en"));
    }

    // The table's text of a key with a fixed text; null when the table lacks it.
    QString text(const QString &key) const
    {
        const MessageFunction *function = m_table->find(key);
        return function && !function->takesArguments() ? (*function)({}) : QString();
    }
    std::string where(const QString &key) const { return m_language + " " + key.toStdString(); }

    // Keys with a fixed text in this table, with their texts.
    std::vector<std::pair<QString, QString>> textEntries() const
    {
        std::vector<std::pair<QString, QString>> entries;
        for (const auto &[key, function] : m_table->messages()) {
            if (!function.takesArguments())
                entries.emplace_back(key, function({}));
        }
        return entries;
    }

    // Checks that exactly the listed keys satisfy the predicate.
    template<typename Predicate>
    void expectExactly(const char *field, Predicate holds) const
    {
        std::set<QString> listed;
        const json keys = m_fixture.value(field, json::array());
        for (const json &key : keys)
            listed.insert(qs(key));
        for (const auto &[key, value] : textEntries())
            EXPECT_EQ(holds(key, value), listed.contains(key)) << field << ": " << where(key);
    }

    json m_fixture;
    std::string m_language;
    const LanguageTextTable *m_table = nullptr;
    const LanguageTextTable *m_english = nullptr;
};

TEST_P(L10nTableValidator, KeysAndEntries)
{
    EXPECT_TRUE(m_table->problems().isEmpty()) << m_table->problems().join(u'\n').toStdString();
    if (m_fixture.contains("className")) {
        EXPECT_EQ(m_table->className(), qs(m_fixture["className"])) << m_language;
    }
    EXPECT_EQ(m_table->messages().size(), m_fixture.at("entries").get<std::size_t>()) << m_language;

    std::set<QString> lacking;
    const json lackingKeys = m_fixture.value("lacking", json::array());
    for (const json &key : lackingKeys)
        lacking.insert(qs(key));
    for (const CatalogueEntry &entry : messageCatalogue()) {
        const QString key = QString::fromLatin1(entry.key);
        const MessageFunction *function = m_table->find(key);
        EXPECT_EQ(function == nullptr, lacking.contains(key)) << "lacking: " << where(key);
        if (function) {
            EXPECT_EQ(function->takesArguments(), entry.englishText == nullptr) << where(key);
            if (!function->takesArguments()) {
                EXPECT_FALSE((*function)({}).isEmpty()) << "empty text: " << where(key);
            }
        }
    }
    for (const auto &[key, function] : m_table->messages())
        EXPECT_NE(findCatalogueEntry(key), nullptr) << "outside the catalogue: " << where(key);

    if (m_fixture.contains("catalogueKeys")) {
        std::set<QString> expected, actual;
        for (const json &key : m_fixture["catalogueKeys"])
            expected.insert(qs(key));
        for (const CatalogueEntry &entry : messageCatalogue())
            actual.insert(QString::fromLatin1(entry.key));
        EXPECT_EQ(actual, expected);
    }
}

TEST_P(L10nTableValidator, Texts)
{
    const json texts = m_fixture.value("texts", json::object());
    for (const auto &[key, expected] : texts.items())
        EXPECT_EQ(text(QString::fromStdString(key)), qs(expected)) << where(QString::fromStdString(key));

    if (m_fixture.contains("equalToEnglish")) {
        expectExactly("equalToEnglish", [this](const QString &key, const QString &value) {
            const MessageFunction *english = m_english->find(key);
            return english && (*english)({}) == value;
        });
    }
    const json groups = m_fixture.value("sameText", json::array());
    for (const json &group : groups) {
        const QString first = text(qs(group.at(0)));
        for (const json &key : group)
            EXPECT_EQ(text(qs(key)), first) << "sameText: " << where(qs(key));
    }
}

TEST_P(L10nTableValidator, Form)
{
    const json placeholders = m_fixture.value("placeholders", json::object());
    const json lineBreaks = m_fixture.value("lineBreaks", json::object());
    for (const auto &[key, value] : textEntries()) {
        const std::string k = key.toStdString();
        EXPECT_EQ(value.count(QStringLiteral("%s")), placeholders.value(k, 0)) << "placeholders: " << where(key);
        EXPECT_EQ(value.count(QRegularExpression(QStringLiteral("%[^s]|%$"))), 0) << "format: " << where(key);
        EXPECT_EQ(value.count(u'\n'), lineBreaks.value(k, 0)) << "line breaks: " << where(key);
        EXPECT_FALSE(value.contains(u'\r') || value.contains(u'\t')) << where(key);
    }
    expectExactly("trailingBlanks", [](const QString &, const QString &v) { return v.endsWith(u' '); });
    expectExactly("leadingBlanks", [](const QString &, const QString &v) { return v.startsWith(u' '); });
    expectExactly("doubleBlanks", [](const QString &, const QString &v) { return v.contains(QLatin1String("  ")); });

    const json lengthFacts = m_fixture.value("lengths", json::object());
    for (const auto &[key, length] : lengthFacts.items()) {
        const QString k = QString::fromStdString(key);
        EXPECT_EQ(text(k).size(), length.get<qsizetype>()) << "length: " << where(k);
    }
    const json paragraphFacts = m_fixture.value("paragraphs", json::object());
    for (const auto &[key, lengths] : paragraphFacts.items()) {
        const QString k = QString::fromStdString(key);
        std::vector<qsizetype> actual;
        for (const QString &paragraph : text(k).split(QStringLiteral("\n\n")))
            actual.push_back(paragraph.size());
        EXPECT_EQ(actual, lengths.get<std::vector<qsizetype>>()) << "paragraphs: " << where(k);
    }
    const json occurrences = m_fixture.value("occurrences", json::object());
    for (const auto &[needle, counts] : occurrences.items()) {
        const QString n = QString::fromStdString(needle);
        for (const auto &[key, value] : textEntries())
            EXPECT_EQ(value.count(n), counts.value(key.toStdString(), 0))
                << "occurrences of \"" << needle << "\": " << where(key);
    }
}

TEST_P(L10nTableValidator, ParametrisedMessages)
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
        ASSERT_NE(function, nullptr) << where(key);
        EXPECT_EQ((*function)(arguments), qs(sample.at("text"))) << where(key);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, L10nTableValidator, ::testing::ValuesIn(fixtureFiles()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return info.param.substr(0, info.param.find('.'));
                         });

} // namespace
} // namespace quorvel::l10n
