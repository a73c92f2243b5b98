// The English table: every catalogue key, with the catalogue's English texts.
#include "l10n/message_catalogue.h"
#include "l10n/text_table_data.h"

namespace quorvel::l10n {
namespace {

// Turns each catalogue message with a fixed text into a row, so the English rows follow the
// catalogue without a second list to maintain.
#define QUORVEL_TEXT_ENTRY(key, text) TextEntry{#key, text},
// Expands to nothing, which leaves messages with arguments out of the rows. Their texts come from
// the functions below, so adding such a message to the catalogue does not give it an English text
// here.
#define QUORVEL_NO_ENTRY(key)
const TextEntry kEntries[] = {QUORVEL_MESSAGE_CATALOGUE(QUORVEL_TEXT_ENTRY, QUORVEL_NO_ENTRY)};
#undef QUORVEL_TEXT_ENTRY
#undef QUORVEL_NO_ENTRY

} // namespace

// Argument 0 is the number of seconds. The blanks around it belong to the literals: "30" gives
// "... to share within 30 seconds...".
QString presentWaitText(const MessageArguments &arguments)
{
    return QStringLiteral("Please select a screen to share within ") + argumentText(arguments, 0)
           + QStringLiteral(" seconds...");
}

// Argument 0 is the year text. The company macro is joined to its neighbours at compile time, so
// it has to be a plain string literal and not a variable.
QString copyRightsText(const MessageArguments &arguments)
{
    return QStringLiteral("Copyright \u00a9 " QUORVEL_MAKER_COMPANY " ") + argumentText(arguments, 0)
           + QStringLiteral(". All rights reserved.");
}

QString appVersionText(const MessageArguments &arguments)
{
    return QStringLiteral(QUORVEL_PRODUCT_NAME " \u00a9") + argumentText(arguments, 0)
           + QStringLiteral(". version ") + argumentText(arguments, 1);
}

// Builds on appVersionText, so a change to the wording there shows up here as well. It takes the
// same two arguments in the same order.
QString appVersionIndependentText(const MessageArguments &arguments)
{
    return appVersionText(arguments) + QStringLiteral(" (Ind.)");
}

const TextTableData &englishTextTableData()
{
    static const TextTableData data{
        kEntries,
        {presentWaitText, copyRightsText, appVersionText, appVersionIndependentText}};
    return data;
}

} // namespace quorvel::l10n
