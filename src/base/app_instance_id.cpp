#include "base/app_instance_id.h"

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
    m_instanceId = m_store.stringValue(key, QString());
    if (m_instanceId.isEmpty()) {
        m_instanceId = newUuidV4();
        m_store.setString(key, m_instanceId);
    }
}

QString newUuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

} // namespace quorvel
