/*
 * Keeps one UUID per installation: loadOrCreate() takes the stored one or makes and stores a new
 * one. Until it has run, instanceId() is empty, since instance() loads nothing.
 */
#include "base/app_instance_id.h"

#include "base/logging.h"
#include "base/preference_keys.h"
#include "base/preferences.h"

#include <QUuid>

namespace quorvel {

AppInstanceId &AppInstanceId::instance()
{
    static AppInstanceId identity(Preferences::instance());
    return identity;
}

void AppInstanceId::loadOrCreate()
{
    const QString key = QString::fromLatin1(prefkeys::kInstanceId);
    // The length test below matters because QUuid also parses the 38-character form with braces.
    m_instanceId = m_store.stringValue(key, QString());
    // Anything but a whole UUID (a cut-off or edited one) is no identity.
    const bool whole = m_instanceId.size() == 36 && !QUuid::fromString(m_instanceId).isNull();
    if (!whole) {
        if (!m_instanceId.isEmpty())
            appLogger().warning(QStringLiteral("The stored instance id is not a UUID; a new one is made"));
        m_instanceId = newUuidV4();
        m_store.setString(key, m_instanceId);
    }
}

QString newUuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

} // namespace quorvel
