#include "ui/pages/demo/sharing_state_model.h"

#include "base/logging.h"

#include <array>
#include <utility>

namespace quorvel {

namespace {

constexpr std::array<std::pair<V3DemoViewState, const char *>, 5> kNames{{
    {V3DemoViewState::off, "off"},
    {V3DemoViewState::selectRole, "selectRole"},
    {V3DemoViewState::presentStart, "presentStart"},
    {V3DemoViewState::remoteScreen, "remoteScreen"},
    {V3DemoViewState::idle, "idle"},
}};

} // namespace

QString demoViewStateName(V3DemoViewState state)
{
    for (const auto &[value, name] : kNames) {
        if (value == state)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<V3DemoViewState> demoViewStateFromName(const QString &name)
{
    for (const auto &[value, text] : kNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

SharingStateModel::SharingStateModel(QObject *parent) : QObject(parent) {}

void SharingStateModel::setDemoMode(bool on)
{
    if (m_demoMode == on)
        return;
    m_demoMode = on;
    Q_EMIT changed();
}

void SharingStateModel::setDemoViewState(V3DemoViewState state)
{
    m_demoState = state;
    Q_EMIT changed();
}

bool SharingStateModel::setDemoViewStateByName(const QString &name)
{
    const auto state = demoViewStateFromName(name);
    if (!state) {
        appLogger().warning(QStringLiteral("Unknown demo view state ") + name);
        return false;
    }
    setDemoViewState(*state);
    return true;
}

bool SharingStateModel::startDemoFor(const QString &displayCode, const QString &password)
{
    if (displayCode != QLatin1String(kDemoDisplayCode) || password != QLatin1String(kDemoPassword))
        return false;
    setDemoMode(true);
    toDemoSelectRole();
    return true;
}

void SharingStateModel::exitDemo()
{
    m_demoMode = false;
    setDemoViewState(V3DemoViewState::off);
}

} // namespace quorvel
