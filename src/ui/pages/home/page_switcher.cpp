/*
 * Turns the current view state into a page name, page properties and an idle-controls flag, and
 * publishes the result to its listeners. choosePage() is a plain mapping without stored state.
 * PageSwitcher keeps the two sources, and both setters as well as both change signals lead into
 * rebuild(), which stores the new choice and then emits rebuilt(). Because rebuild() waits for
 * both sources, they may be set in either order.
 */
#include "ui/pages/home/page_switcher.h"

#include "base/logging.h"

namespace quorvel {

PageChoice choosePage(ViewState state, bool demoMode, V3DemoViewState demoState)
{
    PageChoice choice;
    // Worked out before the demo branch so that both return paths carry it. The demo state counts
    // even with demoMode false: idle together with selectRole gives false.
    choice.showsIdleControls = state == ViewState::idle
        && (demoState == V3DemoViewState::idle || demoState == V3DemoViewState::off);

    if (demoMode) {
        switch (demoState) {
        // Leaves the page name empty, so demo mode with the state off shows nothing.
        case V3DemoViewState::off:
            break;
        case V3DemoViewState::selectRole:
            choice.page = QStringLiteral("DemoRoleSelectionPage");
            break;
        case V3DemoViewState::presentStart:
            choice.page = QStringLiteral("DemoSharingPage");
            break;
        case V3DemoViewState::remoteScreen:
            choice.page = QStringLiteral("ReceiveDemoView");
            break;
        case V3DemoViewState::idle:
            choice.page = QStringLiteral("MainPage");
            break;
        }
        return choice;
    }

    switch (state) {
    case ViewState::idle:
        choice.page = QStringLiteral("MainPage");
        break;
    case ViewState::selectScreen:
        choice.page = QStringLiteral("ScreenSourcePage");
        break;
    case ViewState::presentStart:
    case ViewState::moderatorStart:
        choice.page = QStringLiteral("SharingPage");
        // Written for both states, not just when true: they share one page, which is kept between
        // rebuilds, so a step from moderatorStart to presentStart must overwrite the old true with
        // false.
        choice.properties.insert(QStringLiteral("moderatorMode"),
                                 state == ViewState::moderatorStart);
        break;
    case ViewState::selectRole:
        choice.page = QStringLiteral("RoleSelectionPage");
        break;
    case ViewState::authorizeWait:
    case ViewState::moderatorWait:
        choice.page = QStringLiteral("WaitingPage");
        break;
    case ViewState::remoteScreen:
    case ViewState::moderatorShare:
        choice.page = QStringLiteral("ReceivePage");
        choice.properties.insert(QStringLiteral("moderatorInvited"),
                                 state == ViewState::moderatorShare);
        break;
    case ViewState::moderatorName:
        choice.page = QStringLiteral("ModeratorNamePage");
        break;
    case ViewState::deviceList:
        choice.page = QStringLiteral("DeviceListPage");
        break;
    }
    return choice;
}

PageSwitcher::PageSwitcher(QObject *parent) : QObject(parent) {}

void PageSwitcher::setViewStateNotifier(ViewStateNotifier *notifier)
{
    if (m_viewState == notifier)
        return;
    // Without this the previous notifier would go on triggering rebuilds.
    if (m_viewState)
        disconnect(m_viewState, nullptr, this, nullptr);
    m_viewState = notifier;
    if (m_viewState)
        connect(m_viewState, &ViewStateNotifier::viewStateChanged, this, &PageSwitcher::rebuild);
    Q_EMIT sourcesChanged();
    rebuild();
}

void PageSwitcher::setSharingStateModel(SharingStateModel *model)
{
    if (m_sharing == model)
        return;
    if (m_sharing)
        disconnect(m_sharing, nullptr, this, nullptr);
    m_sharing = model;
    if (m_sharing)
        connect(m_sharing, &SharingStateModel::changed, this, &PageSwitcher::rebuild);
    Q_EMIT sourcesChanged();
    rebuild();
}

void PageSwitcher::rebuild()
{
    // Both sources are set once by the scaffold; nothing is shown before that.
    if (!m_viewState || !m_sharing)
        return;
    const ViewState state = m_viewState->viewState();
    const bool demo = m_sharing->demoMode();
    if (!demo)
        appLogger().info(QStringLiteral("PresentState: ") + viewStateText(state));
    // Stored before the signal, since listeners read the new values back through the getters.
    m_choice = choosePage(state, demo, m_sharing->demoViewState());
    Q_EMIT rebuilt();
}

} // namespace quorvel
