/*
 * Keeps the user's language choice as a display name and derives the effective name and locale
 * from it on demand. The constructor queues the load, which reads the preference store, replaces
 * the choice and emits changed(). Setting a language goes the other way: the member is updated,
 * written to the store and then announced. An empty choice falls through to the system locale,
 * matched by language code against the fixed language list. Since derived values are computed at
 * each call and not cached, changed() is what makes bound QML properties read them again.
 */
#include "l10n/pref_language_provider.h"

#include "base/logging.h"
#include "base/preference_keys.h"
#include "base/preferences.h"
#include "base/qml_singletons.h"
#include "l10n/system_locale.h"

#include <QMetaObject>

namespace quorvel::l10n {
namespace {

const QString kPreferenceKey = QString::fromLatin1(prefkeys::kLanguage);

// Builds a locale from a language code alone, with no script and an empty region, as most entries
// of the list need.
UiLocale plain(const char *code) { return UiLocale(QString::fromLatin1(code), std::nullopt, QString()); }

} // namespace

// The store is kept by reference, so it must outlive this object.
PrefLanguageProvider::PrefLanguageProvider(Preferences &store, QObject *parent)
    : QObject(parent), m_store(store)
{
    appLogger().info(QStringLiteral("PrefLanguageProvider: _load"));
    // The queued call runs once control returns to the event loop of this object's thread, which
    // leaves the creator time to connect to changed() before the load emits it. Without a running
    // event loop the stored choice is not loaded.
    QMetaObject::invokeMethod(this, &PrefLanguageProvider::loadStoredLanguage,
                              Qt::QueuedConnection);
}

PrefLanguageProvider *PrefLanguageProvider::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<PrefLanguageProvider>(engine, "PrefLanguageProvider");
}

// The display name is both what the user sees and what is stored, so changing the spelling of an
// entry leaves older stored choices without a match, and currentLocale() then gives none. The
// order here is the order languageNames() reports. The list is built at the first call and shared
// afterwards.
const QList<PrefLanguageProvider::Language> &PrefLanguageProvider::languages()
{
    static const QList<Language> list{
        {QStringLiteral("Danish"), plain("da")},
        {QStringLiteral("Deutsch"), plain("de")},
        {QStringLiteral("English"), plain("en")},
        {QStringLiteral("Espa\u00f1ol"), plain("es")},
        {QStringLiteral("Estonian"), plain("et")},
        {QStringLiteral("Finnish"), plain("fi")},
        {QStringLiteral("Fran\u00e7ais"), plain("fr")},
        {QStringLiteral("Latvian"), plain("lv")},
        {QStringLiteral("Lithuanian"), plain("lt")},
        {QStringLiteral("Norwegian"), plain("no")},
        {QStringLiteral("Swedish"), plain("sv")},
        {QStringLiteral("\u7e41\u9ad4\u4e2d\u6587"),
         UiLocale(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW"))},
        {QStringLiteral("\u65e5\u672c\u8a9e"), plain("ja")},
    };
    return list;
}

QStringList PrefLanguageProvider::languageNames() const
{
    QStringList names;
    for (const Language &language : languages())
        names << language.first;
    return names;
}

QString PrefLanguageProvider::currentLanguageName() const
{
    // The stored name is returned even when it is not in the list; only an empty choice leads to
    // the system language.
    return m_language.isEmpty() ? systemLanguageName() : m_language;
}

QString PrefLanguageProvider::systemLanguageName() const
{
    const QString systemName = systemLocaleName();
    const qsizetype cut = systemName.indexOf(u'_');
    // "de_DE" is cut at position 2 to "de", which selects "Deutsch". A name without "_", such as
    // "C", is compared whole and, matching no code, leaves the result at "English".
    const QString piece = cut < 0 ? systemName : systemName.left(cut);
    QString result = QStringLiteral("English");
    for (const Language &language : languages()) {
        // The loop runs on after a match, which is harmless while the language codes in the list
        // are distinct. If two entries shared a code, the later one would win.
        if (language.second.languageCode() == piece)
            result = language.first;
    }
    return result;
}

std::optional<UiLocale> PrefLanguageProvider::currentLocale() const
{
    const QString name = currentLanguageName();
    for (const Language &language : languages()) {
        // An exact comparison of display names. An unknown name, which setLanguage() accepts, ends
        // in no locale rather than in a default one.
        if (language.first == name)
            return language.second;
    }
    return std::nullopt;
}

QString PrefLanguageProvider::currentLocaleName() const
{
    const std::optional<UiLocale> locale = currentLocale();
    // An empty string stands for "no locale", since the QML property is a plain text.
    return locale ? locale->toString() : QString();
}

// The member is set first because saveLanguage() writes the member, and the signal comes last so
// that listeners read the new choice. The signal is emitted even when the name is the same as
// before. An empty name returns the UI to the system language.
void PrefLanguageProvider::setLanguage(const QString &displayName)
{
    m_language = displayName;
    // Written at once, so a choice made just before the program ends is kept.
    saveLanguage();
    Q_EMIT changed();
}

void PrefLanguageProvider::saveLanguage()
{
    // An empty choice is written as an empty text and the key is not removed. Loading treats both
    // alike: an absent key clears the choice, and an empty text sets it to empty.
    m_store.setString(kPreferenceKey, m_language);
}

void PrefLanguageProvider::loadStoredLanguage()
{
    Preferences &store = m_store;
    // A stored value that is not a text leaves the choice as it is; the store
    // has logged the wrong type.
    const QString notText = QStringLiteral("\u0001not a text");
    // The marker is handed in as the default, so getting it back means that the store had no text
    // for the key. It starts with a control character to keep it apart from display names, and
    // unlike an empty default it cannot be confused with a stored empty choice.
    const QString stored = store.stringValue(kPreferenceKey, notText);
    if (stored == notText) {
        // The marker alone does not say why there was no text. An absent key is the normal first
        // start and clears the choice, whereas a present key holds a value of another type, and
        // the method ends without a change or a signal.
        if (!store.contains(kPreferenceKey))
            m_language.clear();
        else
            return;
    } else {
        m_language = stored;
    }
    // Reached after a stored text or an absent key, so changed() is emitted once per such load
    // even if the choice stays empty.
    appLogger().info(QStringLiteral("_language: ") + m_language);
    Q_EMIT changed();
}

} // namespace quorvel::l10n
