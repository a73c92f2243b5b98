#pragma once
// The installation's identity: a random UUID v4 (36 lower-case characters)
// made on the first run and kept in the preference store.

#include <QString>

namespace quorvel {

class Preferences;

class AppInstanceId
{
public:
    explicit AppInstanceId(Preferences &store) : m_store(store) {}
    static AppInstanceId &instance();

    const QString &instanceId() const { return m_instanceId; }
    void loadOrCreate();

private:
    Preferences &m_store;
    QString m_instanceId;
};

// A new random UUID version 4 in its 36-character lower-case form.
QString newUuidV4();

} // namespace quorvel
