#pragma once
// What the operating system says about the user's language. Read afresh at
// every call; tests can put fixed answers in place.

#include <QString>
#include <QStringList>

namespace quorvel::l10n {

// The system's locale name, such as "de_DE".
QString systemLocaleName();
// The system's preferred UI languages, most preferred first, such as {"de-DE", "de"}.
QStringList systemPreferredLanguages();

// Tests only: fixed answers for the two queries above, until cleared.
void overrideSystemLocaleForTesting(const QString &localeName, const QStringList &preferred);
void clearSystemLocaleOverride();

} // namespace quorvel::l10n
