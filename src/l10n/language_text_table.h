#pragma once
// One language's text table: its language code and its map from message key to
// message function. Tables are built once from constant data (arrays of string
// literals) and never change afterwards.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>
#include <span>

namespace quorvel::l10n {

using MessageArguments = QVariantList;
using ParametrisedMessage = QString (*)(const MessageArguments &arguments);

// A key's message in one table: a fixed text, or a function of the arguments.
class MessageFunction
{
public:
    static MessageFunction fixed(const char *utf8Text);
    static MessageFunction parametrised(ParametrisedMessage function);

    QString operator()(const MessageArguments &arguments) const;
    bool takesArguments() const { return m_function != nullptr; }

private:
    const char *m_text = nullptr;
    ParametrisedMessage m_function = nullptr;
};

// The constant data a table is made from.
struct TextEntry {
    const char *key;
    const char *text; // UTF-8
};

// The four messages that take arguments; a null function means the table lacks it.
struct ParametrisedMessages {
    ParametrisedMessage presentWait = nullptr;           // present_wait (seconds)
    ParametrisedMessage copyRights = nullptr;            // v3_main_copy_rights (year)
    ParametrisedMessage appVersion = nullptr;            // v3_setting_app_version (year, version)
    ParametrisedMessage appVersionIndependent = nullptr; // v3_setting_app_version_independent
};

struct TextTableData {
    std::span<const TextEntry> entries;
    ParametrisedMessages parametrised;
};

class LanguageTextTable
{
public:
    LanguageTextTable(QString localeName, QString className, const TextTableData &data);

    // The table's language code, such as "en".
    const QString &localeName() const { return m_localeName; }
    // The table's name, such as "EnglishTextTable".
    const QString &className() const { return m_className; }
    // One entry per key the table answers, in ascending key order.
    const std::map<QString, MessageFunction> &messages() const { return m_messages; }
    // The message of a key, or nullptr when the table lacks it.
    const MessageFunction *find(const QString &key) const;

    // Entries of the data that the table could not take (a key outside the
    // catalogue, a repeated key); empty for a sound table.
    const QStringList &problems() const { return m_problems; }

private:
    QString m_localeName;
    QString m_className;
    std::map<QString, MessageFunction> m_messages;
    QStringList m_problems;
};

// Text form of an argument: numbers in decimal, texts as they are.
QString argumentText(const MessageArguments &arguments, int index);

} // namespace quorvel::l10n
