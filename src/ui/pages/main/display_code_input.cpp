/*
 * Groups a typed display code in fours and checks the code and password fields. The formatter
 * strips the spaces from the new text, groups it afresh and then corrects the caret, so a space
 * typed in the wrong place disappears. The functions share no state.
 */
#include "ui/pages/main/display_code_input.h"

#include <algorithm>

namespace quorvel {
namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

QString groupDisplayCode(const QString &text)
{
    if (text.size() <= 4)
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text.at(i));
        if ((i + 1) % 4 == 0)
            out.append(u' ');
    }
    // A full last group leaves a space behind: "12345678" becomes "1234 5678 " before this cut.
    if (out.endsWith(u' '))
        out.chop(1);
    return out;
}

FormattedCode formatDisplayCode(const CodeEdit &edit)
{
    if (edit.newComposing)
        return {edit.newText, edit.newCaret};

    const qsizetype oldLength = edit.oldText.size();
    const qsizetype newLength = edit.newText.size();
    const int p = edit.newCaret;
    int shift = 0;
    // Typing 5 after "1234" gives caret 5, moved to 6 in "1234 5". Deleting that 5 leaves "1234 "
    // with caret 5, moved back to 4.
    if (newLength > oldLength && p % 5 == 0)
        shift = 1;
    else if (edit.oldComposing && edit.oldComposingEnd >= 0 && edit.oldComposingEnd % 5 == 0)
        shift = 1;
    else if (newLength < oldLength && p != 0 && p % 5 == 0)
        shift = -1;

    FormattedCode out;
    out.text = groupDisplayCode(codeWithoutSpaces(edit.newText));
    // Regrouping can shorten the text, so the caret is held within it.
    out.caret = std::clamp(p + shift, 0, int(out.text.size()));
    return out;
}

QString codeWithoutSpaces(const QString &text)
{
    QString out = text;
    out.remove(u' ');
    return out;
}

bool codeHasOnlyDigitsAndSpaces(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return isAsciiDigit(c) || c.isSpace(); });
}

bool passwordHasOnlyDigits(const QString &password)
{
    return std::all_of(password.cbegin(), password.cend(), isAsciiDigit);
}

bool isPasswordComplete(const QString &password)
{
    return password.size() == 4 && passwordHasOnlyDigits(password);
}

bool areCodeInputsValid(const QString &codeText, const QString &password)
{
    return codeText.size() >= 8 && codeHasOnlyDigitsAndSpaces(codeText) && isPasswordComplete(password);
}

} // namespace quorvel
