#pragma once
// Which page of the home route is shown, and the app-wide holder of that value.

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

enum class ViewState {
    idle,
    selectScreen,
    presentStart,
    selectRole,
    authorizeWait,
    remoteScreen,
    moderatorName,
    moderatorWait,
    moderatorStart,
    moderatorShare,
    deviceList,
};

// The value's name, e.g. "selectRole".
QString viewStateName(ViewState state);
// The printed form, "ViewState." followed by the name.
QString viewStateText(ViewState state);
std::optional<ViewState> viewStateFromName(const QString &name);

// Holds the current ViewState, starting at idle. Every set notifies, also when the
// value does not change, so the page switcher rebuilds (and logs) each time.
// The composition root hands the program's one notifier to QML.
class ViewStateNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString viewStateName READ currentName NOTIFY viewStateChanged)

public:
    explicit ViewStateNotifier(QObject *parent = nullptr);

    ViewState viewState() const { return m_state; }
    QString currentName() const { return viewStateName(m_state); }
    void setViewState(ViewState state);

    // For QML, which sees the value by name; an unknown name is refused with a warning.
    Q_INVOKABLE bool setViewStateByName(const QString &name);

    Q_INVOKABLE void toIdle() { setViewState(ViewState::idle); }
    Q_INVOKABLE void toSelectScreen() { setViewState(ViewState::selectScreen); }
    Q_INVOKABLE void toPresentStart() { setViewState(ViewState::presentStart); }
    Q_INVOKABLE void toSelectRole() { setViewState(ViewState::selectRole); }
    Q_INVOKABLE void toAuthorizeWait() { setViewState(ViewState::authorizeWait); }
    Q_INVOKABLE void toRemoteScreen() { setViewState(ViewState::remoteScreen); }
    Q_INVOKABLE void toModeratorName() { setViewState(ViewState::moderatorName); }
    Q_INVOKABLE void toModeratorWait() { setViewState(ViewState::moderatorWait); }
    Q_INVOKABLE void toModeratorStart() { setViewState(ViewState::moderatorStart); }
    Q_INVOKABLE void toModeratorShare() { setViewState(ViewState::moderatorShare); }
    Q_INVOKABLE void toDeviceList() { setViewState(ViewState::deviceList); }

Q_SIGNALS:
    void viewStateChanged();

private:
    ViewState m_state = ViewState::idle;
};

// Registers the notifier the composition root provided to the engine as
// QML's singleton "ViewStateNotifier" (a default-constructible class would
// get a fresh object per engine).
struct ViewStateNotifierForeign {
    Q_GADGET
    QML_FOREIGN(quorvel::ViewStateNotifier)
    QML_NAMED_ELEMENT(ViewStateNotifier)
    QML_SINGLETON
public:
    static ViewStateNotifier *create(QQmlEngine *, QJSEngine *);
};

} // namespace quorvel
