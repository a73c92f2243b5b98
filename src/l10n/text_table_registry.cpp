/*
 * Finds text tables by language code and makes each one on first demand. descriptorIndex turns a
 * code into a position, and that one position picks both the descriptor, which says what to build,
 * and the slot, which keeps the result. Locale names go through resolveLocaleName with
 * textTableExists as its test, so resolving a name can itself make tables.
 */
#include "l10n/text_table_registry.h"

#include "l10n/text_table_data.h"

#include <exception>

namespace quorvel::l10n {
namespace {

constexpr std::size_t kTableCount = 16;

struct TableSlot {
    std::unique_ptr<LanguageTextTable> table;
    // Not owned. It is read only while the table is still unmade, and null selects the
    // descriptor's own data.
    const TextTableData *dataOverride = nullptr;
};

std::array<TableSlot, kTableCount> &tableSlots()
{
    // The array never resizes and a filled slot is never emptied, so table pointers handed out
    // earlier stay valid during later lookups.
    static std::array<TableSlot, kTableCount> slots;
    return slots;
}

int descriptorIndex(const QString &code)
{
    const auto &descriptors = textTableDescriptors();
    // The comparison is exact and case-sensitive: "de" gives 1, while "DE" and "de_DE" give -1.
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        if (code == QLatin1String(descriptors[i].code))
            return int(i);
    }
    return -1;
}

} // namespace

const std::array<TextTableDescriptor, 16> &textTableDescriptors()
{
    // An entry's position is also its slot number in tableSlots, so both arrays share kTableCount.
    // The data functions are stored here, not called, so listing a language builds nothing.
    static const std::array<TextTableDescriptor, kTableCount> descriptors{{
        {"da", "Danish", "DanishTextTable", danishTextTableData},
        {"de", "German", "GermanTextTable", germanTextTableData},
        {"en", "English", "EnglishTextTable", englishTextTableData},
        {"es", "Spanish", "SpanishTextTable", spanishTextTableData},
        {"et", "Estonian", "EstonianTextTable", estonianTextTableData},
        {"fi", "Finnish", "FinnishTextTable", finnishTextTableData},
        {"fr", "French", "FrenchTextTable", frenchTextTableData},
        {"ja", "Japanese", "JapaneseTextTable", japaneseTextTableData},
        {"lt", "Lithuanian", "LithuanianTextTable", lithuanianTextTableData},
        {"lv", "Latvian", "LatvianTextTable", latvianTextTableData},
        {"no", "Norwegian", "NorwegianTextTable", norwegianTextTableData},
        {"pl", "Polish", "PolishTextTable", polishTextTableData},
        {"ru", "Russian", "RussianTextTable", russianTextTableData},
        {"sv", "Swedish", "SwedishTextTable", swedishTextTableData},
        {"tr", "Turkish", "TurkishTextTable", turkishTextTableData},
        {"zh", "Chinese (Traditional script)", "ChineseTextTable", chineseTextTableData},
    }};
    return descriptors;
}

const std::map<QString, TextTableLoader> &textTableLoaders()
{
    static const std::map<QString, TextTableLoader> loaders = [] {
        std::map<QString, TextTableLoader> map;
        // Building the map from the descriptors keeps its keys identical to the codes that
        // findExactTextTable accepts.
        for (const TextTableDescriptor &descriptor : textTableDescriptors())
            map.emplace(QString::fromLatin1(descriptor.code), [] {});
        return map;
    }();
    return loaders;
}

bool hasTextTableLoader(const QString &name) { return textTableLoaders().contains(name); }

const LanguageTextTable *findExactTextTable(const QString &name)
{
    const int index = descriptorIndex(name);
    if (index < 0)
        return nullptr;
    TableSlot &slot = tableSlots()[std::size_t(index)];
    // For "fr" the index is 6, and only the first call gets past this test. If making the table
    // throws, the slot stays null and the next call tries again.
    if (!slot.table) {
        const TextTableDescriptor &descriptor = textTableDescriptors()[std::size_t(index)];
        const TextTableData &data = slot.dataOverride ? *slot.dataOverride : descriptor.data();
        slot.table = std::make_unique<LanguageTextTable>(QString::fromLatin1(descriptor.code),
                                                         QString::fromLatin1(descriptor.className),
                                                         data);
    }
    return slot.table.get();
}

bool textTableExists(const QString &name)
{
    // Asking makes the table when it is not there yet, so a true answer means that it is ready to
    // use.
    try {
        return findExactTextTable(name) != nullptr;
    } catch (const std::exception &) {
        return false;
    }
}

const LanguageTextTable *findTextTableFor(const QString &localeName)
{
    const std::optional<QString> resolved =
        resolveLocaleName(localeName, textTableExists, std::nullopt);
    // The test has normally made the resolved table by now, so this call just fetches it from its
    // slot.
    return resolved ? findExactTextTable(*resolved) : nullptr;
}

std::unique_ptr<RegisteredTextLookup> createTextLookup()
{
    return std::make_unique<RegisteredTextLookup>();
}

bool isTextTableMade(const QString &code)
{
    // Looks at the slot directly, because going through findExactTextTable would make the table
    // being asked about.
    const int index = descriptorIndex(code);
    return index >= 0 && tableSlots()[std::size_t(index)].table != nullptr;
}

void setTextTableDataForTesting(const QString &code, const TextTableData *data)
{
    const int index = descriptorIndex(code);
    // An unknown code is ignored. Passing null restores the language's own data for a table that
    // is not made yet.
    if (index >= 0)
        tableSlots()[std::size_t(index)].dataOverride = data;
}

} // namespace quorvel::l10n
