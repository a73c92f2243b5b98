/*
 * Builds one language's messages from constant data and answers key lookups. The constructor
 * checks each fixed entry against the catalogue, then adds the parametrised messages that are
 * present, so a finished table holds both kinds behind one call operator. Entries it refuses are
 * collected as problems and logged, and construction still completes.
 */
#include "l10n/language_text_table.h"

#include "base/logging.h"
#include "l10n/message_keys.h"

namespace quorvel::l10n {

// Keeps the pointer without copying the characters, so the text must outlive every copy of the
// message, as string literals do.
MessageFunction MessageFunction::fixed(const char *utf8Text)
{
    MessageFunction function;
    function.m_text = utf8Text;
    return function;
}

MessageFunction MessageFunction::parametrised(ParametrisedMessage parametrisedFunction)
{
    MessageFunction function;
    function.m_function = parametrisedFunction;
    return function;
}

QString MessageFunction::operator()(const MessageArguments &arguments) const
{
    // A function takes precedence; a fixed text ignores the arguments.
    if (m_function)
        return m_function(arguments);
    return QString::fromUtf8(m_text);
}

// An index outside the list yields an invalid QVariant, and so an empty text.
QString argumentText(const MessageArguments &arguments, int index)
{
    return arguments.value(index).toString();
}

LanguageTextTable::LanguageTextTable(QString localeName, QString className,
                                     const TextTableData &data)
    : m_localeName(std::move(localeName)), m_className(std::move(className))
{
    for (const TextEntry &entry : data.entries) {
        const QString key = QString::fromLatin1(entry.key);
        const CatalogueEntry *known = findCatalogueEntry(key);
        // A key that the catalogue knows but has no English text for is refused here too.
        if (!known || !known->englishText || !entry.text) {
            m_problems << QStringLiteral("%1: %2 is not a text key of the catalogue")
                              .arg(m_className, key);
            continue;
        }
        // emplace leaves an existing entry alone, so the first text given for a key stays.
        if (!m_messages.emplace(key, MessageFunction::fixed(entry.text)).second)
            m_problems << QStringLiteral("%1: %2 is given twice").arg(m_className, key);
    }
    const std::pair<const char *, ParametrisedMessage> parametrised[] = {
        {"present_wait", data.parametrised.presentWait},
        {"v3_main_copy_rights", data.parametrised.copyRights},
        {"v3_setting_app_version", data.parametrised.appVersion},
        {"v3_setting_app_version_independent", data.parametrised.appVersionIndependent},
    };
    for (const auto &[key, function] : parametrised) {
        if (function)
            m_messages.emplace(QString::fromLatin1(key), MessageFunction::parametrised(function));
    }
    for (const QString &problem : std::as_const(m_problems))
        appLogger().warning(QStringLiteral("Text table entry left out: ") + problem);
}

const MessageFunction *LanguageTextTable::find(const QString &key) const
{
    const auto it = m_messages.find(key);
    return it == m_messages.end() ? nullptr : &it->second;
}

} // namespace quorvel::l10n
