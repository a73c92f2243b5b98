/*
 * Checks which page is shown for a view state, first through the plain choosePage() function with
 * a table, then through a live switcher fed by the view state notifier and the demo model. The
 * live test counts rebuilds and compares the captured log lines, since a rebuild outside demo mode
 * writes one line and a rebuild in demo mode writes none. The last test covers the notifier alone.
 */
#include "common/view_state.h"
#include "common/sharing_time.h"
#include "log_capture.h"
#include "test_support.h"
#include "ui/pages/home/page_switcher.h"
#include "ui/pages/demo/sharing_state_model.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// One input triple for choosePage() and the choice expected for it. An empty page name means that
// no page is shown.
struct PageRow {
    ViewState state;
    bool demo;
    V3DemoViewState demoState;
    const char *page;
    const char *property; // page property set by the switcher, or nullptr
    bool propertyValue;
    bool idleControls;
};

// The idle controls follow ViewState alone, even in demo mode: deviceList with demo idle gives
// MainPage without them, while idle with demo off gives no page but still has them.
const PageRow kRows[] = {
    {ViewState::idle, false, V3DemoViewState::off, "MainPage", nullptr, false, true},
    {ViewState::selectScreen, false, V3DemoViewState::off, "ScreenSourcePage", nullptr, false, false},
    {ViewState::presentStart, false, V3DemoViewState::off, "SharingPage", "moderatorMode", false, false},
    {ViewState::selectRole, false, V3DemoViewState::off, "RoleSelectionPage", nullptr, false, false},
    {ViewState::authorizeWait, false, V3DemoViewState::off, "WaitingPage", nullptr, false, false},
    {ViewState::remoteScreen, false, V3DemoViewState::off, "ReceivePage", "moderatorInvited", false, false},
    {ViewState::moderatorName, false, V3DemoViewState::off, "ModeratorNamePage", nullptr, false, false},
    {ViewState::moderatorWait, false, V3DemoViewState::off, "WaitingPage", nullptr, false, false},
    {ViewState::moderatorStart, false, V3DemoViewState::off, "SharingPage", "moderatorMode", true, false},
    {ViewState::moderatorShare, false, V3DemoViewState::off, "ReceivePage", "moderatorInvited", true, false},
    {ViewState::deviceList, false, V3DemoViewState::off, "DeviceListPage", nullptr, false, false},
    // Demo mode follows the demo view state, whatever ViewState holds.
    {ViewState::selectRole, true, V3DemoViewState::off, "", nullptr, false, false},
    {ViewState::idle, true, V3DemoViewState::selectRole, "DemoRoleSelectionPage", nullptr, false, false},
    {ViewState::idle, true, V3DemoViewState::presentStart, "DemoSharingPage", nullptr, false, false},
    {ViewState::idle, true, V3DemoViewState::remoteScreen, "ReceiveDemoView", nullptr, false, false},
    {ViewState::idle, true, V3DemoViewState::idle, "MainPage", nullptr, false, true},
    {ViewState::idle, true, V3DemoViewState::off, "", nullptr, false, true},
    {ViewState::deviceList, true, V3DemoViewState::idle, "MainPage", nullptr, false, false},
};

} // namespace

TEST(UiPageSwitcher, PageForEveryStateAndDemoValue)
{
    for (const PageRow &row : kRows) {
        SCOPED_TRACE(viewStateText(row.state).toStdString() + " demo=" + (row.demo ? "on " : "off ")
                     + demoViewStateName(row.demoState).toStdString());
        const PageChoice choice = choosePage(row.state, row.demo, row.demoState);
        EXPECT_EQ(choice.page, QString::fromLatin1(row.page));
        EXPECT_EQ(choice.showsIdleControls, row.idleControls);
        if (row.property) {
            // A missing property ends the test here, so the value check below never reads a
            // default in its place.
            ASSERT_TRUE(choice.properties.contains(QString::fromLatin1(row.property)));
            EXPECT_EQ(choice.properties.value(QString::fromLatin1(row.property)).toBool(),
                      row.propertyValue);
        } else {
            // A row without a property expects none at all, so a stray one fails too.
            EXPECT_TRUE(choice.properties.isEmpty());
        }
    }
}

TEST(UiPageSwitcher, EveryRebuildOutsideDemoLogsTheState)
{
    // Created before the switcher so that the line of the first rebuild is caught as well.
    test::LogCapture log;
    ViewStateNotifier notifier;
    SharingTime time(nullptr, nullptr);
    SharingStateModel sharing({&time, nullptr, nullptr});
    PageSwitcher switcher;
    int rebuilds = 0;
    QObject::connect(&switcher, &PageSwitcher::rebuilt, [&] { ++rebuilds; });
    // With only the notifier set, no rebuild is counted yet; the first comes once the model is
    // there too.
    switcher.setViewStateNotifier(&notifier);
    switcher.setSharingStateModel(&sharing); // first complete rebuild
    notifier.toSelectRole();
    notifier.toSelectRole();               // unchanged value still rebuilds
    sharing.setDemoViewState(V3DemoViewState::idle); // rebuild caused by the demo model alone
    // One for the completed setup, two for toSelectRole() and one for the demo model.
    EXPECT_EQ(rebuilds, 4);
    // The demo view state is idle by now, but demo mode is off, so the page still follows
    // ViewState.
    EXPECT_EQ(switcher.page(), QStringLiteral("RoleSelectionPage"));

    sharing.setDemoMode(true); // demo rebuilds are not logged
    notifier.toIdle();
    EXPECT_EQ(switcher.page(), QStringLiteral("MainPage"));

    const QStringList expected{
        QStringLiteral("PresentState: ViewState.idle"),
        QStringLiteral("PresentState: ViewState.selectRole"),
        QStringLiteral("PresentState: ViewState.selectRole"),
        QStringLiteral("PresentState: ViewState.selectRole"),
    };
    // Waits for the four lines to arrive, then handles pending events so that an unwanted fifth
    // would show up in the exact comparison below.
    ASSERT_TRUE(test::waitFor([&] { return log.linesStartingWith("PresentState: ").size() >= 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("PresentState: ")), expected);
}

TEST(UiViewStateNotifier, NotifiesOnEverySetAndRefusesUnknownNames)
{
    ViewStateNotifier notifier;
    EXPECT_EQ(notifier.viewState(), ViewState::idle);
    int notifications = 0;
    QObject::connect(&notifier, &ViewStateNotifier::viewStateChanged, [&] { ++notifications; });
    notifier.toIdle();
    notifier.toIdle();
    // The notifier starts at idle, so both calls set the value it already has and still notify.
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(notifier.setViewStateByName(QStringLiteral("moderatorShare")));
    EXPECT_EQ(notifier.viewState(), ViewState::moderatorShare);
    EXPECT_FALSE(notifier.setViewStateByName(QStringLiteral("ModeratorShare")));
    EXPECT_EQ(notifier.viewState(), ViewState::moderatorShare);
    // Two from toIdle() and one from the accepted name; the refused spelling adds none.
    EXPECT_EQ(notifications, 3);
}
