// Tables whose texts are not written yet. Each has no entries, so its language
// shows the English default for every key. When a language's texts are written,
// its function moves into a file of its own (see english_text_table.cpp).
#include "l10n/text_table_data.h"

namespace quorvel::l10n {

#define QUORVEL_UNWRITTEN_TABLE(function)                                                          \
    const TextTableData &function()                                                                \
    {                                                                                              \
        static const TextTableData data{};                                                         \
        return data;                                                                               \
    }

QUORVEL_UNWRITTEN_TABLE(danishTextTableData)
QUORVEL_UNWRITTEN_TABLE(germanTextTableData)
QUORVEL_UNWRITTEN_TABLE(spanishTextTableData)
QUORVEL_UNWRITTEN_TABLE(estonianTextTableData)
QUORVEL_UNWRITTEN_TABLE(finnishTextTableData)
QUORVEL_UNWRITTEN_TABLE(frenchTextTableData)
QUORVEL_UNWRITTEN_TABLE(japaneseTextTableData)
QUORVEL_UNWRITTEN_TABLE(lithuanianTextTableData)
QUORVEL_UNWRITTEN_TABLE(latvianTextTableData)
QUORVEL_UNWRITTEN_TABLE(norwegianTextTableData)
QUORVEL_UNWRITTEN_TABLE(polishTextTableData)
QUORVEL_UNWRITTEN_TABLE(russianTextTableData)
QUORVEL_UNWRITTEN_TABLE(swedishTextTableData)
QUORVEL_UNWRITTEN_TABLE(turkishTextTableData)
QUORVEL_UNWRITTEN_TABLE(chineseTextTableData)

#undef QUORVEL_UNWRITTEN_TABLE

} // namespace quorvel::l10n
