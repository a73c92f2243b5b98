#include "l10n/texts.h"

#include "l10n/message_keys.h"
#include "l10n/message_lookup.h"
#include "l10n/pref_language_provider.h"
#include "l10n/system_locale.h"

#include <QHash>
#include <QQmlEngine>

namespace quorvel::l10n {
namespace {

QHash<const QQmlEngine *, QmlTexts *> &textsByEngine()
{
    static QHash<const QQmlEngine *, QmlTexts *> map;
    return map;
}

PrefLanguageProvider *providerOf(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    const int typeId = qmlTypeId("Quorvel", 1, 0, "PrefLanguageProvider");
    return typeId < 0 ? nullptr : engine->singletonInstance<PrefLanguageProvider *>(typeId);
}

} // namespace

QmlTexts::QmlTexts(QQmlEngine *engine, QJSEngine *)
    : QQmlPropertyMap(this, nullptr), m_engine(engine)
{
    if (engine)
        textsByEngine().insert(engine, this);
    refresh(MessageLookup::instance().peekDefaultLocale().value_or(QString()));
    connect(LocalizationEvents::instance(), &LocalizationEvents::loaded, this, &QmlTexts::refresh);
    m_provider = providerOf(engine);
    if (m_provider)
        connect(m_provider, &PrefLanguageProvider::changed, this, &QmlTexts::applyLanguage);
    applyLanguage();
}

QmlTexts::~QmlTexts()
{
    if (m_engine && textsByEngine().value(m_engine) == this)
        textsByEngine().remove(m_engine);
}

QmlTexts *QmlTexts::create(QQmlEngine *engine, QJSEngine *scriptEngine)
{
    return new QmlTexts(engine, scriptEngine);
}

QmlTexts *QmlTexts::forEngine(const QQmlEngine *engine) { return textsByEngine().value(engine); }

void QmlTexts::applyLanguage()
{
    const std::optional<UiLocale> chosen =
        m_provider ? m_provider->currentLocale() : std::optional<UiLocale>();
    const UiLocale resolved = resolveUiLocale(chosen, systemPreferredLanguages());
    if (m_texts && m_loadedLocale == resolved)
        return;
    if (!LocalizedTextsDelegate::isSupported(resolved))
        return;
    m_loadedLocale = resolved;
    m_texts = LocalizedTextsDelegate::load(resolved);
}

void QmlTexts::refresh(const QString &localeName)
{
    const LocalizedTexts *texts = LocalizedTexts::maybeCurrent().get();
    for (const CatalogueEntry &entry : messageCatalogue()) {
        if (!entry.englishText)
            continue;
        const QString key = QString::fromLatin1(entry.key);
        const QString text = texts ? texts->text(key)
                                   : MessageLookup::instance().message(
                                         QString::fromUtf8(entry.englishText), key);
        insert(key, text);
    }
    m_localeName = localeName;
    Q_EMIT languageChanged();
}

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

std::shared_ptr<const LocalizedTexts> LocalizedTexts::maybeOf(const QObject *context)
{
    const QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    const QmlTexts *texts = engine ? QmlTexts::forEngine(engine) : nullptr;
    return texts ? texts->loadedTexts() : nullptr;
}

} // namespace quorvel::l10n
