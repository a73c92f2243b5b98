/*
 * Holds one flag in memory over the preference store: load() reads it and accept() clears it. The
 * change signal goes out only when the value really changes, so QML bindings are not woken for
 * nothing.
 */
#include "base/eula_preference.h"

#include "base/preference_keys.h"
#include "base/preferences.h"
#include "base/qml_singletons.h"

#include <QJSEngine>

namespace quorvel {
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

EulaPreference *EulaPreference::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<EulaPreference>(engine, "EulaPreference");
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
    // Written even when the flag was already false in memory, so the stored value agrees whatever
    // ran before.
    m_store.setBool(key(prefkeys::kShowEula), false);
}

} // namespace quorvel
