#pragma once
// The licence-agreement flag over the preference store.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class Preferences;

// Whether the licence agreement still has to be shown. One per process.
class EulaPreference : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showEula READ showEula NOTIFY showEulaChanged)

public:
    explicit EulaPreference(Preferences &store, QObject *parent = nullptr);
    static EulaPreference &instance();
    static EulaPreference *create(QQmlEngine *, QJSEngine *);

    bool showEula() const { return m_showEula; }
    // showEula = "app_showEULA", true when absent.
    void load();
    // The user agreed: showEula = false, stored at once.
    Q_INVOKABLE void accept();

Q_SIGNALS:
    void showEulaChanged();

private:
    Preferences &m_store;
    bool m_showEula = true;
};

} // namespace quorvel
