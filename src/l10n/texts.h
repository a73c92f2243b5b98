#pragma once
// The QML face of the localized texts: the singleton Texts, with one read-only
// property per message key that has a fixed text (Texts.v3_main_display_code)
// and calls for the messages that take arguments. Every property updates when
// a language finishes loading.
//
// Texts also applies the language choice: it follows the PrefLanguageProvider
// handed in and loads the locale the choice (or, without one, the system)
// resolves to. The composition root makes one of each for every engine it
// provides to, with the message lookup and the load announcements.

#include "l10n/localized_texts.h"
#include "l10n/ui_locale.h"

#include <QPointer>
#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace quorvel::l10n {

class LocalizationEvents;
class MessageLookup;
class PrefLanguageProvider;

class QmlTexts : public QQmlPropertyMap
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON
    // The locale name of the loaded language ("en", "zh", ...); bindings that
    // call the functions below can name it to be re-evaluated on a change.
    Q_PROPERTY(QString localeName READ localeName NOTIFY languageChanged)

public:
    struct Parts {
        PrefLanguageProvider &language;
        MessageLookup &lookup;
        LocalizationEvents &events;
    };

    explicit QmlTexts(Parts parts, QObject *parent = nullptr);
    ~QmlTexts() override;
    // For QML: the instance the composition root provided to the engine.
    static QmlTexts *create(QQmlEngine *engine, QJSEngine *);

    QString localeName() const { return m_localeName; }

    Q_INVOKABLE QString presentWait(int seconds) const;
    Q_INVOKABLE QString copyRights(int year) const;
    Q_INVOKABLE QString appVersion(int year, const QString &version) const;
    Q_INVOKABLE QString appVersionIndependent(int year, const QString &version) const;
    // "%s" filled by plain replacement: the first one, or every one.
    Q_INVOKABLE QString fill(const QString &text, const QString &value) const;
    Q_INVOKABLE QString fillEvery(const QString &text, const QString &value) const;

    // Loads the locale that the language choice resolves to, unless it is loaded.
    void applyLanguage();

Q_SIGNALS:
    void languageChanged();

protected:
    // The texts are read-only: a write from QML keeps the current value.
    QVariant updateValue(const QString &key, const QVariant &input) override;

private:
    void refresh(const QString &localeName);

    MessageLookup &m_lookup;
    QPointer<PrefLanguageProvider> m_provider;
    std::shared_ptr<const LocalizedTexts> m_texts;
    std::optional<UiLocale> m_loadedLocale;
    QString m_localeName;
};

} // namespace quorvel::l10n
