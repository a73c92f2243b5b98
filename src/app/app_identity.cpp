/*
 * Keeps start-up state in memory over the preference store: the licence flag, an installation UUID
 * and two process-wide debug booleans. The load functions copy stored values into memory and the
 * getters return that copy, so loading has to come before a reader relies on them. The selected
 * profile has no such copy and is read from the store on every call.
 */
#include "app/app_identity.h"

#include "app/preference_keys.h"
#include "app/preferences.h"

#include <QJSEngine>
#include <QUuid>

namespace quorvel {

bool iceGatheringContinually = prefkeys::kIceGatheringContinuallyDefault;
bool showDebugOverlay = prefkeys::kShowDebugOverlayDefault;

namespace {
QString key(const char *name) { return QString::fromLatin1(name); }
} // namespace

EulaPreference::EulaPreference(Preferences &store, QObject *parent)
    : QObject(parent), m_store(store)
{
}

EulaPreference &EulaPreference::instance()
{
    static auto *preference = new EulaPreference(Preferences::instance()); // process lifetime
    return *preference;
}

EulaPreference *EulaPreference::create(QQmlEngine *, QJSEngine *)
{
    // The object has no parent and lives as long as the process. Without this mark the QML engine
    // would take ownership of what the factory returns and delete it with the engine.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void EulaPreference::load()
{
    const bool value = m_store.boolValue(key(prefkeys::kShowEula), true);
    if (value != m_showEula) {
        m_showEula = value;
        Q_EMIT showEulaChanged();
    }
}

void EulaPreference::accept()
{
    if (m_showEula) {
        m_showEula = false;
        Q_EMIT showEulaChanged();
    }
    m_store.setBool(key(prefkeys::kShowEula), false);
}

AppInstanceId &AppInstanceId::instance()
{
    static AppInstanceId identity(Preferences::instance());
    return identity;
}

void AppInstanceId::loadOrCreate()
{
    m_instanceId = m_store.stringValue(key(prefkeys::kInstanceId), QString());
    // An empty stored value counts as absent and is replaced. A non-empty one is kept as it is,
    // without a check of its form.
    if (m_instanceId.isEmpty()) {
        m_instanceId = newUuidV4();
        m_store.setString(key(prefkeys::kInstanceId), m_instanceId);
    }
}

QString newUuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

void loadDebugFlags(Preferences &store)
{
    iceGatheringContinually = store.boolValue(key(prefkeys::kIceGatheringContinually),
                                              prefkeys::kIceGatheringContinuallyDefault);
    showDebugOverlay =
        store.boolValue(key(prefkeys::kShowDebugOverlay), prefkeys::kShowDebugOverlayDefault);
}

QString selectedProfilePreference(Preferences &store)
{
    return store.stringValue(key(prefkeys::kSelectedProfile),
                             QString::fromLatin1(prefkeys::kSelectedProfileDefault));
}

} // namespace quorvel
