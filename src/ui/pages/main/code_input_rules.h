/*
 * Exposes the code and password rules to QML as a singleton without state of its own. Its methods
 * forward to the free functions, so QML and C++ callers get the same answers.
 */
#pragma once
// The main page's field rules (display_code_input.h) for QML.

#include "ui/pages/main/display_code_input.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class CodeInputRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit CodeInputRules(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString group(const QString &text) const { return groupDisplayCode(text); }
    // {text, caret}
    Q_INVOKABLE QVariantMap format(const QString &oldText, const QString &newText, int newCaret,
                                   bool newComposing = false) const;
    Q_INVOKABLE bool codeAccepted(const QString &text) const { return codeHasOnlyDigitsAndSpaces(text); }
    // Also true for an empty or partly typed password, whereas valid() demands the full four
    // digits.
    Q_INVOKABLE bool passwordAccepted(const QString &password) const
    {
        return passwordHasOnlyDigits(password);
    }
    Q_INVOKABLE bool valid(const QString &codeText, const QString &password) const
    {
        return areCodeInputsValid(codeText, password);
    }
    Q_INVOKABLE QString stripSpaces(const QString &text) const { return codeWithoutSpaces(text); }
};

} // namespace quorvel
