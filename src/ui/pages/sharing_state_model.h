#pragma once
// State of the hidden demo mode: whether it is on and which demo page it shows.
// While the demo flag is on, the home page follows the demo view state instead of
// ViewState. The demo sharing-time counter is added with the demo pages.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvel {

enum class V3DemoViewState { off, selectRole, presentStart, remoteScreen, idle };

QString demoViewStateName(V3DemoViewState state);
std::optional<V3DemoViewState> demoViewStateFromName(const QString &name);

class SharingStateModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool demoMode READ demoMode WRITE setDemoMode NOTIFY changed)
    Q_PROPERTY(QString demoViewStateName READ currentDemoName NOTIFY changed)

public:
    explicit SharingStateModel(QObject *parent = nullptr);

    bool demoMode() const { return m_demoMode; }
    void setDemoMode(bool on);
    V3DemoViewState demoViewState() const { return m_demoState; }
    QString currentDemoName() const { return demoViewStateName(m_demoState); }

    void setDemoViewState(V3DemoViewState state);
    Q_INVOKABLE bool setDemoViewStateByName(const QString &name);
    Q_INVOKABLE void toDemoSelectRole() { setDemoViewState(V3DemoViewState::selectRole); }
    Q_INVOKABLE void toDemoPresentStart() { setDemoViewState(V3DemoViewState::presentStart); }
    Q_INVOKABLE void toDemoRemoteScreen() { setDemoViewState(V3DemoViewState::remoteScreen); }
    Q_INVOKABLE void exitDemo();

Q_SIGNALS:
    void changed();

private:
    bool m_demoMode = false;
    V3DemoViewState m_demoState = V3DemoViewState::off;
};

} // namespace quorvel
