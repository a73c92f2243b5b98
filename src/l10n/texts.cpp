/*
 * Keeps a QML property map in step with the chosen language. A changed choice runs applyLanguage,
 * which loads the resolved locale; the loaded announcement then runs refresh, which rewrites the
 * fixed texts and signals QML. Messages with arguments bypass the map and are formatted by m_texts
 * on each call.
 */
#include "l10n/texts.h"

#include "base/qml_singletons.h"
#include "l10n/message_keys.h"
#include "l10n/message_lookup.h"
#include "l10n/pref_language_provider.h"
#include "l10n/system_locale.h"

#include <QQmlEngine>

namespace quorvel::l10n {

QmlTexts::QmlTexts(Parts parts, QObject *parent)
    : QQmlPropertyMap(this, parent), m_lookup(parts.lookup), m_provider(&parts.language)
{
    // Inserting the keys first means that the properties exist before any language has been
    // announced.
    refresh(m_lookup.peekDefaultLocale().value_or(QString()));
    connect(&parts.events, &LocalizationEvents::loaded, this, &QmlTexts::refresh);
    connect(m_provider, &PrefLanguageProvider::changed, this, &QmlTexts::applyLanguage);
    // Called after the connections, so an announcement sent during this first load still reaches
    // refresh.
    applyLanguage();
}

QmlTexts::~QmlTexts() = default;

QmlTexts *QmlTexts::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<QmlTexts>(engine, "Texts");
}

void QmlTexts::applyLanguage()
{
    // The QPointer turns null if the provider is destroyed; the system's languages then decide.
    const std::optional<UiLocale> chosen =
        m_provider ? m_provider->currentLocale() : std::optional<UiLocale>();
    const UiLocale resolved = resolveUiLocale(chosen, systemPreferredLanguages());
    // Different choices can resolve to the same locale, and those need no second load.
    if (m_texts && m_loadedLocale == resolved)
        return;
    if (!LocalizedTextsDelegate::isSupported(resolved))
        return;
    m_loadedLocale = resolved;
    m_texts = LocalizedTextsDelegate::load(resolved);
}

void QmlTexts::refresh(const QString &localeName)
{
    for (const CatalogueEntry &entry : messageCatalogue()) {
        if (!entry.englishText)
            continue;
        const QString key = QString::fromLatin1(entry.key);
        insert(key, m_lookup.message(QString::fromUtf8(entry.englishText), key));
    }
    // Set before the signal, because bindings read localeName again as soon as it is emitted.
    m_localeName = localeName;
    Q_EMIT languageChanged();
}

// Whatever this returns is what a QML write stores, so returning the present value discards the
// input. The insert calls in refresh do not pass through here.
QVariant QmlTexts::updateValue(const QString &key, const QVariant &) { return value(key); }

QString QmlTexts::presentWait(int seconds) const
{
    return m_texts->present_wait(seconds);
}

QString QmlTexts::copyRights(int year) const
{
    return m_texts->v3_main_copy_rights(year);
}

QString QmlTexts::appVersion(int year, const QString &version) const
{
    return m_texts->v3_setting_app_version(year, version);
}

QString QmlTexts::appVersionIndependent(int year, const QString &version) const
{
    return m_texts->v3_setting_app_version_independent(year, version);
}

QString QmlTexts::fill(const QString &text, const QString &value) const
{
    return fillPlaceholder(text, value);
}

QString QmlTexts::fillEvery(const QString &text, const QString &value) const
{
    return fillEveryPlaceholder(text, value);
}

} // namespace quorvel::l10n
