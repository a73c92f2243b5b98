#pragma once
// The constant data of each language's text table, one source file per language
// under l10n/tables/.

#include "l10n/language_text_table.h"

namespace quorvel::l10n {

const TextTableData &danishTextTableData();
const TextTableData &germanTextTableData();
const TextTableData &englishTextTableData();
const TextTableData &spanishTextTableData();
const TextTableData &estonianTextTableData();
const TextTableData &finnishTextTableData();
const TextTableData &frenchTextTableData();
const TextTableData &japaneseTextTableData();
const TextTableData &lithuanianTextTableData();
const TextTableData &latvianTextTableData();
const TextTableData &norwegianTextTableData();
const TextTableData &polishTextTableData();
const TextTableData &russianTextTableData();
const TextTableData &swedishTextTableData();
const TextTableData &turkishTextTableData();
const TextTableData &chineseTextTableData();

// The English forms of the four messages that take arguments; they are also the
// English defaults that the accessors pass to the lookup.
QString presentWaitText(const MessageArguments &arguments);           // seconds
QString copyRightsText(const MessageArguments &arguments);            // year
QString appVersionText(const MessageArguments &arguments);            // year, version
QString appVersionIndependentText(const MessageArguments &arguments); // year, version

} // namespace quorvel::l10n
