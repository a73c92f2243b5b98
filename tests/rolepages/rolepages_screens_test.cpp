// The role, name and waiting pages in the real main window: each loads for its
// view state, and screenshots at text scale 1 and 2 go to the build's artifact
// folder for people to look at.
#include "app/app_identity.h"
#include "app/preferences.h"
#include "app/text_scale_provider.h"
#include "connection/presentation/view_state.h"
#include "main_window_test.h"
#include "test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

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
        storeShowEula(false);
        ASSERT_NO_FATAL_FAILURE(startMainWindow(10));
        ASSERT_TRUE(showPage(ViewState::idle, QStringLiteral("v3_qa_main_page")));
    }

    void TearDown() override
    {
        ViewStateNotifier::instance().setViewState(ViewState::idle);
        engine.reset();
    }

    QQuickItem *shown(const QString &name) const
    {
        const auto items = window->findChildren<QQuickItem *>(name);
        const auto it = std::find_if(items.begin(), items.end(),
                                     [](QQuickItem *item) { return item->isVisible(); });
        return it == items.end() ? nullptr : *it;
    }

    QQuickItem *showPage(ViewState state, const QString &page)
    {
        ViewStateNotifier::instance().setViewState(state);
        QQuickItem *item = nullptr;
        test::waitFor([&] { return (item = shown(page)) != nullptr; });
        return item;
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

TEST_F(RolePagesWindow, ScreenshotsAtTextScaleOneAndTwo)
{
    const QString folder = QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    TextScaleProvider &textScale = TextScaleProvider::instance();
    WaitingController controller;

    const auto shoot = [&](const QString &name) {
        QTest::qWait(150);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    };

    for (const QString &option : {QStringLiteral("normal"), QStringLiteral("xlarge")}) {
        textScale.setOptionKey(option);
        const QString suffix = option == QLatin1String("normal") ? QStringLiteral("_scale1")
                                                                  : QStringLiteral("_scale2");
        ASSERT_TRUE(showPage(ViewState::selectRole, QStringLiteral("v3_qa_select_role_page")));
        shoot(QStringLiteral("role_selection") + suffix);
        ASSERT_TRUE(showPage(ViewState::moderatorName, QStringLiteral("v3_qa_moderator_name_page")));
        shoot(QStringLiteral("moderator_name") + suffix);

        for (const bool moderator : {false, true}) {
            controller.moderatorMode = moderator;
            // Another state first, so the waiting page is built anew.
            ASSERT_TRUE(showPage(ViewState::selectRole, QStringLiteral("v3_qa_select_role_page")));
            QQuickItem *page = showPage(moderator ? ViewState::moderatorWait : ViewState::authorizeWait,
                                        QStringLiteral("v3_qa_waiting_page"));
            ASSERT_TRUE(page);
            page->setProperty("presentController", QVariant::fromValue<QObject *>(&controller));
            shoot((moderator ? QStringLiteral("moderator_wait") : QStringLiteral("approval_wait")) + suffix);
            page->setProperty("presentController", QVariant::fromValue<QObject *>(nullptr));
        }
    }
    textScale.setOptionKey(QStringLiteral("normal"));
}

#include "rolepages_screens_test.moc"
