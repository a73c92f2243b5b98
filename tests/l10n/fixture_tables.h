#pragma once
// Small stand-in tables that tests put in place of real ones, so that they can
// tell one loaded language from another without depending on any table's
// wording. Every text is marked with its language code, e.g. "[da] Display code".

namespace quorvel::l10n::test {

// Puts the stand-ins in place of the Danish, German, Japanese and Chinese
// tables. Call before anything uses those tables; calling again is harmless.
void installFixtureTables();

} // namespace quorvel::l10n::test
