/*
 * Turns the message catalogue macro into a constant array and finds entries in it by key. The
 * array is filled at compile time, so no start-up code runs and its order is the order of the
 * macro. The lookup is a binary search over that array, which makes ascending key order a
 * precondition: a key placed out of order in the catalogue can be missed although it is there.
 */
#include "l10n/message_keys.h"

#include <algorithm>
#include <cstring>

namespace quorvel::l10n {

const std::array<CatalogueEntry, kMessageCount> &messageCatalogue()
{
// Both macros produce one array element with its trailing comma, and #key turns the bare catalogue
// name into the key string. A message with arguments gets a null text, because its wording comes
// from a function and not from a fixed string.
#define QUORVEL_TEXT_ENTRY(key, text) CatalogueEntry{#key, text},
#define QUORVEL_PARAM_ENTRY(key) CatalogueEntry{#key, nullptr},
    // The array size is counted from the same macro list, so adding a message to the catalogue
    // changes the size and the contents together.
    static constexpr std::array<CatalogueEntry, kMessageCount> entries{
        {QUORVEL_MESSAGE_CATALOGUE(QUORVEL_TEXT_ENTRY, QUORVEL_PARAM_ENTRY)}};
#undef QUORVEL_TEXT_ENTRY
#undef QUORVEL_PARAM_ENTRY
    return entries;
}

const CatalogueEntry *findCatalogueEntry(QStringView key)
{
    const auto &entries = messageCatalogue();
    // The key is narrowed once, before the search, so that the comparisons work on plain bytes. A
    // character outside Latin-1 has no counterpart there and does not survive the conversion.
    const QByteArray latin = key.toLatin1();
    const auto it = std::lower_bound(entries.begin(), entries.end(), latin,
                                     [](const CatalogueEntry &entry, const QByteArray &wanted) {
                                         // strcmp orders by character code, which has to agree
                                         // with the order of the catalogue. An underscore sorts
                                         // before lower-case letters, so "a_b" comes before "ab".
                                         return std::strcmp(entry.key, wanted.constData()) < 0;
                                     });
    // lower_bound gives the first entry not less than the key, which can be a neighbour of a
    // missing key, so equality still has to be checked. The end test comes first because the end
    // iterator must not be dereferenced.
    if (it == entries.end() || latin != it->key)
        return nullptr;
    return &*it;
}

} // namespace quorvel::l10n
