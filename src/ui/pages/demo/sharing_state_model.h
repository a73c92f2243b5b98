#pragma once
// The holder of the hidden demo mode (its name is the one the rest of the
// program knows it by): whether demo mode is on and which demo page it shows,
// and the display code and password that enter it. While the demo flag is on,
// the home page follows the demo view state instead of ViewState. The demo
// sharing-time counter is added with the demo pages.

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
    // The main page's Next with these inputs: the demo's code and password
    // turn demo mode on at its role page (true); anything else does nothing.
    Q_INVOKABLE bool startDemoFor(const QString &displayCode, const QString &password);

    static constexpr auto kDemoDisplayCode = "58213946702";
    static constexpr auto kDemoPassword = "4729";

Q_SIGNALS:
    void changed();

private:
    bool m_demoMode = false;
    V3DemoViewState m_demoState = V3DemoViewState::off;
};

} // namespace quorvel
