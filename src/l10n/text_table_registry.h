#pragma once
// The registry of the sixteen text tables: finds a table by language code and
// tells whether a locale name has one. Each table's single instance is made the
// first time its language is asked for and kept for the program's life.

#include "l10n/language_text_table.h"
#include "l10n/message_lookup.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace quorvel::l10n {

struct TextTableDescriptor {
    const char *code;      // "da"
    const char *language;  // "Danish"
    const char *className; // "DanishTextTable"
    const TextTableData &(*data)();
};

// The sixteen tables in alphabetical order of their codes.
const std::array<TextTableDescriptor, 16> &textTableDescriptors();

// A loader completes at once and does nothing else: every table is part of the program.
using TextTableLoader = std::function<void()>;
const std::map<QString, TextTableLoader> &textTableLoaders();

// True when the name is one of the sixteen codes, compared exactly.
bool hasTextTableLoader(const QString &name);
// The table whose code equals the name exactly (making it on first use), or nullptr.
const LanguageTextTable *findExactTextTable(const QString &name);
// Whether findExactTextTable gives a table; a failure counts as false.
bool textTableExists(const QString &name);
// The table for a locale name after fallback resolution, or nullptr.
const LanguageTextTable *findTextTableFor(const QString &localeName);
// A new, empty lookup over registered tables.
std::unique_ptr<RegisteredTextLookup> createTextLookup();

// Whether the single instance of the table with this code has been made.
bool isTextTableMade(const QString &code);

// Tests only: the data that a language's table is made from, in place of its
// own. Takes effect only when called before that table's first use.
void setTextTableDataForTesting(const QString &code, const TextTableData *data);

} // namespace quorvel::l10n
