// The display-code formatter, the validity rules, the highlighted-value text
// and the once-per-key toast.
#include "ui/components/placeholder_rich_text.h"
#include "ui/components/toast_center.h"
#include "ui/pages/main/display_code_input.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quorvel {
namespace {

// Types one key at the end of the field as the text field does: the new text is
// the old one plus the key, the caret after it.
FormattedCode typeAtEnd(const QString &shown, QChar key)
{
    CodeEdit edit;
    edit.oldText = shown;
    edit.newText = shown + key;
    edit.newCaret = int(edit.newText.size());
    return formatDisplayCode(edit);
}

FormattedCode backspaceAtEnd(const QString &shown)
{
    CodeEdit edit;
    edit.oldText = shown;
    edit.newText = shown.left(shown.size() - 1);
    edit.newCaret = int(edit.newText.size());
    return formatDisplayCode(edit);
}

TEST(MainPageFormatter, TypingNineDigitsGroupsInFoursWithTheCaretAtTheEnd)
{
    const QStringList expected = {"1", "12", "123", "1234", "1234 5", "1234 56", "1234 567",
                                  "1234 5678", "1234 5678 9"};
    QString shown;
    for (int i = 0; i < 9; ++i) {
        const FormattedCode out = typeAtEnd(shown, QChar(u'1' + i));
        EXPECT_EQ(out.text, expected.at(i));
        EXPECT_EQ(out.caret, out.text.size()) << "after digit " << i + 1;
        shown = out.text;
    }
    // Deleting back from the end: 1234 5, then 1234 without a trailing space.
    while (shown != u"1234 5")
        shown = backspaceAtEnd(shown).text;
    const FormattedCode four = backspaceAtEnd(shown);
    EXPECT_EQ(four.text, u"1234");
    EXPECT_EQ(four.caret, 4);
}

TEST(MainPageFormatter, GroupingTableAndComposingText)
{
    const std::pair<const char *, const char *> table[] = {
        {"", ""}, {"1234", "1234"}, {"12345", "1234 5"}, {"12345678", "1234 5678"},
        {"123456789012", "1234 5678 9012"}, {"1234567", "1234 567"}};
    for (const auto &[in, out] : table)
        EXPECT_EQ(groupDisplayCode(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;

    CodeEdit composing;
    composing.oldText = QStringLiteral("1234");
    composing.newText = QStringLiteral("12345");
    composing.newCaret = 5;
    composing.newComposing = true;
    EXPECT_EQ(formatDisplayCode(composing).text, u"12345");

    // Pasted text with spaces in odd places is regrouped.
    CodeEdit paste;
    paste.newText = QStringLiteral("12 345 6789");
    paste.newCaret = int(paste.newText.size());
    EXPECT_EQ(formatDisplayCode(paste).text, u"1234 5678 9");
}

TEST(MainPageValidity, RulesTable)
{
    struct Case {
        const char *code;
        const char *password;
        bool valid;
    } cases[] = {
        {"1234 567", "1234", true},    // 7 digits shown as 8 characters
        {"1234 56", "1234", false},    // 6 digits: too short
        {"1234 5678", "123", false},   // short password
        {"1234 5678", "12a4", false},  // the password must be digits only
        {"1234 56a8", "1234", false},  // letter in the code
        {"1234 5678 9", "0000", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(areCodeInputsValid(QString::fromLatin1(c.code), QString::fromLatin1(c.password)), c.valid)
            << c.code << " / " << c.password;
    EXPECT_EQ(codeWithoutSpaces(QStringLiteral("1234 5678 9")), u"123456789");
}

TEST(MainPagePlaceholderText, SpansAroundEveryPlaceholder)
{
    const QStringList ph = {QStringLiteral("%s")};
    const auto spans = buildPlaceholderRichText(ph, QStringLiteral("%s and %s"), QStringLiteral("V"));
    const std::vector<TextSpan> expected = {{"V", true}, {" and ", false}, {"V", true}};
    EXPECT_EQ(spans, expected);

    EXPECT_TRUE(buildPlaceholderRichText(ph, QString(), QStringLiteral("V")).empty());
    const std::vector<TextSpan> plain = {{"no value", false}};
    EXPECT_EQ(buildPlaceholderRichText(ph, QStringLiteral("no value"), QStringLiteral("V")), plain);

    // Equal positions: the first placeholder in the list wins.
    const auto first = buildPlaceholderRichText({QStringLiteral("%s"), QStringLiteral("%s!")},
                                                QStringLiteral("a %s!"), QStringLiteral("V"));
    const std::vector<TextSpan> firstWins = {{"a ", false}, {"V", true}, {"!", false}};
    EXPECT_EQ(first, firstWins);
}

TEST(MainPagePlaceholderText, StyledTextEscapesOutsideValues)
{
    const QString styled = toStyledText(
        buildPlaceholderRichText({QStringLiteral("%s")},
                                 QStringLiteral("Screen sharing has stopped.\nTotal sharing time %s."),
                                 QStringLiteral("<img src=http://127.0.0.1/x>")),
        QColor(0x5D, 0x80, 0xED), 400);
    EXPECT_FALSE(styled.contains(u"<img")) << qPrintable(styled);
    EXPECT_TRUE(styled.contains(u"&lt;img")) << qPrintable(styled);
    EXPECT_TRUE(styled.contains(u"stopped.<br>Total")) << qPrintable(styled);
    EXPECT_TRUE(styled.contains(u"<font color=\"#5d80ed\">")) << qPrintable(styled);
}

TEST(MainPageToast, ShowToastOnceThrottlesPerKeyInWholeSeconds)
{
    ToastCenter center(nullptr);
    qint64 now = 0;
    center.setClock([&] { return now; });
    QSignalSpy shown(&center, &ToastCenter::toastRequested);

    EXPECT_TRUE(center.showToastOnce(QStringLiteral("reconnecting"), QStringLiteral("a")));
    now = 2900;
    EXPECT_FALSE(center.showToastOnce(QStringLiteral("reconnecting"), QStringLiteral("b")));
    EXPECT_TRUE(center.showToastOnce(QStringLiteral("fail"), QStringLiteral("other key")));
    now = 3000;
    EXPECT_TRUE(center.showToastOnce(QStringLiteral("reconnecting"), QStringLiteral("c")));
    // The time counts from the last shown toast, not from the refused one.
    now = 5999;
    EXPECT_FALSE(center.showToastOnce(QStringLiteral("reconnecting"), QStringLiteral("d")));

    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0).at(1).toString(), u"a");
    EXPECT_EQ(shown.at(2).at(1).toString(), u"c");
    EXPECT_EQ(shown.at(0).at(2).toInt(), 3000);
}

} // namespace
} // namespace quorvel
