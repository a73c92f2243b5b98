#pragma once
// The rules of the main page's two fields: the display code is grouped in
// blocks of four digits while it is typed, and the inputs are valid when the
// code has at least 8 characters (spaces included) of digits and spaces and the
// password is exactly four digits.

#include <QString>

namespace quorvel {

// "12345" -> "1234 5", "12345678" -> "1234 5678"; 4 characters or fewer unchanged.
QString groupDisplayCode(const QString &text);

struct FormattedCode {
    QString text;
    int caret = 0;
};

struct CodeEdit {
    QString oldText;
    bool oldComposing = false;  // the old value had a valid composing range
    int oldComposingEnd = -1;
    QString newText;
    int newCaret = 0;           // caret in the new, unformatted text
    bool newComposing = false;  // text is being composed by an input method
};

// The code field's formatter: regroups the text without spaces and moves the
// caret over an inserted or removed group space. While an input method is
// composing, the new value is kept as it is.
FormattedCode formatDisplayCode(const CodeEdit &edit);

bool codeHasOnlyDigitsAndSpaces(const QString &text);
bool passwordHasOnlyDigits(const QString &password); // digits 0-9 only, any length
bool isPasswordComplete(const QString &password);   // exactly four digits 0-9
bool areCodeInputsValid(const QString &codeText, const QString &password);
QString codeWithoutSpaces(const QString &text);

} // namespace quorvel
