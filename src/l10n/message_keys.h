#pragma once
// Read access to the message catalogue: the keys in ascending order with their
// English defaults.

#include "l10n/message_catalogue.h"

#include <QString>
#include <QStringView>

#include <array>

namespace quorvel::l10n {

#define QUORVEL_COUNT_MESSAGE(...) +1
inline constexpr int kMessageCount =
    0 QUORVEL_MESSAGE_CATALOGUE(QUORVEL_COUNT_MESSAGE, QUORVEL_COUNT_MESSAGE);
#undef QUORVEL_COUNT_MESSAGE

struct CatalogueEntry {
    const char *key;
    const char *englishText; // nullptr for a message that takes arguments
};

// Every catalogue key, in ascending order by character code.
const std::array<CatalogueEntry, kMessageCount> &messageCatalogue();

// The catalogue entry of a key, or nullptr when the key is not in the catalogue.
const CatalogueEntry *findCatalogueEntry(QStringView key);

} // namespace quorvel::l10n
