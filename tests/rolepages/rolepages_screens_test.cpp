// The role, name and waiting pages in the real main window: each loads for its
// view state, and screenshots at 640x480 and 1024x768, text scale 1 and 2, go
// to the build's artifact folder for people to look at.
#include "screenshots.h"
#include "base/preferences.h"
#include "base/text_scale_provider.h"
#include "common/view_state.h"
#include "main_window_test.h"
#include "test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// What the waiting page reads of the controller.
class WaitingController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool moderatorMode MEMBER moderatorMode NOTIFY changed)
    Q_PROPERTY(QString authorizationCode MEMBER authorizationCode NOTIFY changed)
public:
    bool moderatorMode = false;
    QString authorizationCode = QStringLiteral("0042");
    Q_INVOKABLE void presentEnd(bool) {}
Q_SIGNALS:
    void changed();
};

} // namespace

class RolePagesWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(startOnMainPage());
    }

    void TearDown() override
    {
        test::TestProgram::instance().composition->views().setViewState(ViewState::idle);
        engine.reset();
    }
};

TEST_F(RolePagesWindow, EachStateShowsItsPageWithItsControls)
{
    struct Case {
        ViewState state;
        const char *page;
        std::vector<const char *> controls;
    };
    const std::vector<Case> cases = {
        {ViewState::selectRole, "v3_qa_select_role_page", {"v3_qa_select_role_share", "v3_qa_select_role_receive"}},
        {ViewState::moderatorName, "v3_qa_moderator_name_page",
         {"v3_qa_main_moderator_input_hint", "v3_qa_main_moderator_action", "v3_qa_moderator_back"}},
        {ViewState::authorizeWait, "v3_qa_waiting_page", {"approvalCode"}},
        {ViewState::moderatorWait, "v3_qa_waiting_page", {"waitingSpinner"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(viewStateName(c.state).toStdString());
        QQuickItem *page = showPage(c.state, QString::fromLatin1(c.page));
        ASSERT_TRUE(page);
        for (const char *control : c.controls)
            EXPECT_TRUE(page->findChild<QQuickItem *>(QString::fromLatin1(control))) << control;
    }
}

namespace {

// The part of an item that is seen: its rectangle in the window, cut by every
// clipping ancestor (a scrolling area).
QRectF seenRect(const QQuickItem *item)
{
    QRectF seen = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip())
            seen &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    return seen;
}

// The item stands in an area that scrolls (its content is taller than it).
bool inScrollingArea(const QQuickItem *item)
{
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        const QVariant contentHeight = up->property("contentHeight");
        if (contentHeight.isValid() && contentHeight.toReal() > up->height())
            return true;
    }
    return false;
}

// The page's controls lie inside the window and clear of the maker's logo; a
// control is seen at least in part unless its area scrolls to it.
void expectLaidOut(const QQuickWindow *window, const QQuickItem *page, const std::vector<const char *> &controls)
{
    const QRectF inWindow(0, 0, window->width(), window->height());
    QQuickItem *logo = nullptr;
    for (QQuickItem *item : window->findChildren<QQuickItem *>(QStringLiteral("wallpaperLogo"))) {
        if (item->isVisible())
            logo = item;
    }
    ASSERT_TRUE(logo);
    const QRectF logoRect = seenRect(logo);
    for (const char *name : controls) {
        SCOPED_TRACE(name);
        const auto *control = page->findChild<QQuickItem *>(QString::fromLatin1(name));
        ASSERT_TRUE(control);
        const QRectF seen = seenRect(control);
        if (seen.isEmpty()) {
            EXPECT_TRUE(inScrollingArea(control));
            continue;
        }
        EXPECT_TRUE(inWindow.contains(seen));
        EXPECT_FALSE(seen.intersects(logoRect));
    }
}

} // namespace

TEST_F(RolePagesWindow, ScreenshotsAtBothSizesAndTextScales)
{
    WaitingController controller;

    const auto shoot = [&](const QString &name) {
        QTest::qWait(150);
        test::saveScreenshot(window, name);
    };

    test::forEachScreenshotLayout(window, [&](const QString &suffix) {
        QQuickItem *page = showPage(ViewState::selectRole, QStringLiteral("v3_qa_select_role_page"));
        ASSERT_TRUE(page);
        shoot(QStringLiteral("role_selection") + suffix);
        expectLaidOut(window, page, {"v3_qa_select_role_share", "v3_qa_select_role_receive"});
        page = showPage(ViewState::moderatorName, QStringLiteral("v3_qa_moderator_name_page"));
        ASSERT_TRUE(page);
        shoot(QStringLiteral("moderator_name") + suffix);
        expectLaidOut(window, page,
                      {"nameCard", "v3_qa_main_moderator_input_hint", "v3_qa_main_moderator_action",
                       "v3_qa_moderator_back"});

        for (const bool moderator : {false, true}) {
            controller.moderatorMode = moderator;
            // Another state first, so the waiting page is built anew.
            ASSERT_TRUE(showPage(ViewState::selectRole, QStringLiteral("v3_qa_select_role_page")));
            page = showPage(moderator ? ViewState::moderatorWait : ViewState::authorizeWait,
                            QStringLiteral("v3_qa_waiting_page"));
            ASSERT_TRUE(page);
            page->setProperty("presentController", QVariant::fromValue<QObject *>(&controller));
            shoot((moderator ? QStringLiteral("moderator_wait") : QStringLiteral("approval_wait")) + suffix);
            page->setProperty("presentController", QVariant::fromValue<QObject *>(nullptr));
        }
    });
}

#include "rolepages_screens_test.moc"
