#pragma once
// Small stand-in tables for languages whose texts are not written yet, so that
// tests can tell one loaded language from another. Every text is marked with
// its language code, e.g. "[da] Display code".

namespace quorvel::l10n::test {

// Puts the stand-ins in place of the Danish, German, Japanese, Norwegian and
// Chinese tables. Call before anything uses those tables; calling again is harmless.
void installFixtureTables();

} // namespace quorvel::l10n::test
