/*
 * Holds the current page state for QML and converts states to and from their text names. Both
 * directions search the one table kNames, so a name that is written can also be read back. A
 * change by name is looked up first and then goes through setViewState.
 */
#include "common/view_state.h"

#include "base/logging.h"
#include "base/qml_singletons.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <array>
#include <utility>

namespace quorvel {

namespace {

// A new state needs a row here and a larger array size; a size above the number of rows would
// leave entries with a null name.
constexpr std::array<std::pair<ViewState, const char *>, 11> kNames{{
    {ViewState::idle, "idle"},
    {ViewState::selectScreen, "selectScreen"},
    {ViewState::presentStart, "presentStart"},
    {ViewState::selectRole, "selectRole"},
    {ViewState::authorizeWait, "authorizeWait"},
    {ViewState::remoteScreen, "remoteScreen"},
    {ViewState::moderatorName, "moderatorName"},
    {ViewState::moderatorWait, "moderatorWait"},
    {ViewState::moderatorStart, "moderatorStart"},
    {ViewState::moderatorShare, "moderatorShare"},
    {ViewState::deviceList, "deviceList"},
}};

} // namespace

QString viewStateName(ViewState state)
{
    for (const auto &[value, name] : kNames) {
        if (value == state)
            return QString::fromLatin1(name);
    }
    return {};
}

QString viewStateText(ViewState state)
{
    return QStringLiteral("ViewState.") + viewStateName(state);
}

// The match is exact and case-sensitive: "idle" is found, "Idle" gives nullopt.
std::optional<ViewState> viewStateFromName(const QString &name)
{
    for (const auto &[value, text] : kNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

ViewStateNotifier::ViewStateNotifier(QObject *parent) : QObject(parent) {}

ViewStateNotifier *ViewStateNotifierForeign::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<ViewStateNotifier>(engine, "ViewStateNotifier");
}

void ViewStateNotifier::setViewState(ViewState state)
{
    m_state = state;
    // Emitted even when the state is unchanged, so setting the same state again still notifies
    // listeners.
    Q_EMIT viewStateChanged();
}

bool ViewStateNotifier::setViewStateByName(const QString &name)
{
    const auto state = viewStateFromName(name);
    // An unknown name keeps the current state and emits nothing.
    if (!state) {
        appLogger().warning(QStringLiteral("Unknown view state ") + name);
        return false;
    }
    setViewState(*state);
    return true;
}

} // namespace quorvel
