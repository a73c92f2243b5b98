#pragma once
// The app-wide holder of the chosen UI language. The choice is a display name
// from the language list ("Deutsch", "日本語", ...), stored under the preference
// "app_language" in the preference store handed in; the empty text means that
// the UI follows the system. The composition root makes one for every engine
// it provides to.

#include "l10n/ui_locale.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

class QQmlEngine;
class QJSEngine;

namespace quorvel {
class Preferences;
}

namespace quorvel::l10n {

class PrefLanguageProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The stored choice; "" follows the system.
    Q_PROPERTY(QString language READ language NOTIFY changed)
    // The display names of the language list, in its order.
    Q_PROPERTY(QStringList languageNames READ languageNames CONSTANT)
    Q_PROPERTY(QString currentLanguageName READ currentLanguageName NOTIFY changed)
    Q_PROPERTY(QString systemLanguageName READ systemLanguageName NOTIFY changed)
    // currentLocale() in text form ("zh_Hant_TW"), or "" when there is none.
    Q_PROPERTY(QString currentLocaleName READ currentLocaleName NOTIFY changed)

public:
    using Language = std::pair<QString, UiLocale>;

    // Starts loading the stored choice; the load completes on a later turn of
    // the event loop, and until then every query answers as if nothing were stored.
    explicit PrefLanguageProvider(Preferences &store, QObject *parent = nullptr);
    // For QML: the instance the composition root provided to the engine.
    static PrefLanguageProvider *create(QQmlEngine *engine, QJSEngine *);

    // Display name -> locale, 13 entries in the order of the language page.
    static const QList<Language> &languages();

    QString language() const { return m_language; }
    QStringList languageNames() const;
    // The stored choice when not empty, else the system language name.
    QString currentLanguageName() const;
    // The display name whose language code equals the system locale name up to
    // its first "_" (exact, case-sensitive); "English" when none does.
    QString systemLanguageName() const;
    // The locale of currentLanguageName(), or none when it is not in the list.
    std::optional<UiLocale> currentLocale() const;
    QString currentLocaleName() const;

    // Sets the choice, stores it (not waited for) and notifies. Checks nothing.
    Q_INVOKABLE void setLanguage(const QString &displayName);
    // Stores the current choice under "app_language".
    Q_INVOKABLE void saveLanguage();

Q_SIGNALS:
    void changed();

private:
    void loadStoredLanguage();

    Preferences &m_store;
    QString m_language;
};

} // namespace quorvel::l10n
