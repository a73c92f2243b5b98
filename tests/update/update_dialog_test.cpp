// The update dialogs in the real main window, driven through an update
// service with a recording updater: the four results, the failure dialog, one
// dialog at a time, and screenshots at two window sizes and text scales.
#include "screenshots.h"
#include "app/update/update_service.h"
#include "app/update/updater_runner.h"
#include "base/preferences.h"
#include "base/qml_singletons.h"
#include "base/text_scale_provider.h"
#include "main_window_test.h"
#include "manifest_server.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Both calls finish before they return: run() hands exitCode and an empty error text straight to
// done, so a test never waits for an updater process. startDetached() starts nothing and returns
// an error text, so even a successful check (exit code 0) ends as a failed installation here.
class AnsweringRunner : public UpdaterRunner
{
public:
    bool exists(const QString &) const override { return present; }
    void run(const QString &, const QStringList &, std::function<void(UpdaterRunResult)> done) override
    {
        done({exitCode, {}});
    }
    std::optional<QString> startDetached(const QString &, const QStringList &) override
    {
        return QStringLiteral("not in a test");
    }
    // Has to be set before a forced dialog is shown: without an updater that dialog has another
    // description and an exit control.
    bool present = false;
    qint64 exitCode = 0;
};

} // namespace

// Puts a real UpdateService behind the main window, with the test's own manifest server, runner
// and quit handler around it. Tests open a dialog through the service, then look up and click its
// controls by object name in the window.
class UpdateDialogWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        // The service is built before the base class starts anything, because provide() hands out
        // service.get() and would otherwise pass a null pointer to QML.
        UpdateService::Parts parts;
        parts.manifestUrl = server.url();
        parts.appVersion = QStringLiteral("2.1.0");
        parts.runner = &runner;
        parts.updaterPath = QStringLiteral("/opt/quorvel/updater");
        // Records the exit code instead of ending the test process, so a test can check both that
        // quitting was asked for and how often.
        parts.quit = [this](int code) { quitCodes << code; };
        service = std::make_unique<UpdateService>(std::move(parts));
        // A failed ASSERT inside a called function returns from that function only; the wrapper
        // makes this SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        // The process's store keeps the file of the first test that used it,
        // which is gone by the third: the licence flag goes there as well.
        Preferences::instance().setBool(QStringLiteral("app_showEULA"), false);
        ASSERT_NO_FATAL_FAILURE(startOnMainPage());
    }

    void TearDown() override
    {
        // The QML objects use the service through a bare pointer, so the engine has to go first.
        // The fixture's members, the service among them, are destroyed only after TearDown.
        engine.reset();
        // The text scale belongs to the whole process; without this reset the "xlarge" of the
        // screenshot test would carry over into later tests.
        TextScaleProvider::instance().setOptionKey(QStringLiteral("normal"));
    }

    void provide(QQmlEngine *e) override
    {
        MainWindowTest::provide(e);
        provideQmlSingleton(e, "UpdateService", service.get());
    }

    QObject *dialog(const char *name) const { return window->findChild<QObject *>(QLatin1String(name)); }
    // A dialog that does not exist counts as closed, so waitOpen(name, false) also succeeds when
    // it was never created. Tests therefore wait for it to open first.
    bool isOpen(const char *name) const { return dialog(name) && dialog(name)->property("opened").toBool(); }
    bool waitOpen(const char *name, bool open = true)
    {
        return test::waitFor([&] { return isOpen(name) == open; });
    }

    // Returns the first item of that name that is really shown. In Qt Quick an item inside a
    // hidden parent is not visible either, so null means the person cannot see the control,
    // whether or not the item exists.
    QQuickItem *control(const char *automationId) const
    {
        const auto items = window->findChildren<QQuickItem *>(QLatin1String(automationId));
        for (QQuickItem *item : items) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }

    // A missing item gives an empty string, so a comparison fails with a readable message instead
    // of dereferencing null.
    QString text(const char *name) const
    {
        auto *item = window->findChild<QQuickItem *>(QLatin1String(name));
        return item ? item->property("text").toString() : QString();
    }

    test::ManifestServer server; // 404 unless a test says otherwise: no dialog on the home page
    AnsweringRunner runner;
    QList<int> quitCodes;
    // Declared last and so destroyed first, while the runner it points to and the quitCodes list
    // its quit handler writes to still exist.
    std::unique_ptr<UpdateService> service;
};

class UpdateOnHomePage : public UpdateDialogWindow
{
protected:
    void SetUp() override
    {
        // The answer has to be in place before the main page starts, since the page makes its
        // check by itself. The installed 2.1.0 is below the target 2.2.0 but not below the minimum
        // 1.0, which gives "userChoose" and not a forced update.
        server.answer(200, R"({"linux":{"target-version":"2.2.0","min-supported-version":"1.0"}})");
        UpdateDialogWindow::SetUp();
    }
};

TEST_F(UpdateOnHomePage, TheHomePageAsksOnceAndLaterIsNotAskedAgainWhenItsBodyChanges)
{
    ASSERT_TRUE(waitOpen("updateDialog"));
    EXPECT_EQ(dialog("updateDialog")->property("checkResult").toString(), "userChoose");
    click(control("v3_qa_setting_software_update_deny_action"));
    ASSERT_TRUE(waitOpen("updateDialog", false));

    // The home page's body follows the view state; the page itself stays.
    ASSERT_TRUE(showPage(ViewState::selectRole, QStringLiteral("v3_qa_select_role_page")));
    ASSERT_TRUE(showPage(ViewState::idle, QStringLiteral("v3_qa_main_page")));
    // Nothing signals that a dialog stays away, so the test allows time for a wrong second check
    // to show itself. The request count below would also reveal a check whose dialog was
    // suppressed.
    QTest::qWait(200);
    EXPECT_FALSE(isOpen("updateDialog"));
    EXPECT_EQ(server.requests, 1);
}

TEST_F(UpdateDialogWindow, EachResultShowsItsControlsAndOnlyThemCloseIt)
{
    struct Case {
        const char *result;
        const char *title;
        const char *description;
        std::vector<const char *> controls; // present; the others of the four are not
        const char *closer;                 // a control that closes it
    };
    const char *all[] = {"v3_qa_setting_update_close", "v3_qa_setting_software_update_deny_action",
                         "v3_qa_setting_software_update_now_action", "v3_qa_setting_software_update_no_available"};
    const std::vector<Case> cases = {
        {"userChoose", "Software update", "A new version is available. Would you like to update now?",
         {all[0], all[1], all[2]}, all[1]},
        {"userChoose", "Software update", "A new version is available. Would you like to update now?",
         {all[0], all[1], all[2]}, all[0]},
        {"forceUpgrade", "Software update", "A new version is now available.", {all[2]}, nullptr},
        {"noUpdate", "No Update Available", "Quorvel is already up to date with the latest version.", {all[3]},
         all[3]},
        {"noNetwork", "No Update Available", "Please check your internet connection and try again.", {all[3]},
         all[3]},
        {"notConfigured", "Software update",
         "Software updates are not set up for this installation, so no check was made.", {all[3]}, all[3]},
    };
    // With an updater installed, the forced dialog shows its short description; the text for a
    // missing updater has a test of its own.
    runner.present = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        service->showUpdateDialogFor(QString::fromLatin1(c.result));
        ASSERT_TRUE(waitOpen("updateDialog"));
        EXPECT_EQ(text("updateDialogTitle"), c.title);
        EXPECT_EQ(text("updateDialogDescription"), c.description);
        for (const char *id : all) {
            // The string_view makes find compare the characters; two const char pointers would be
            // compared by address.
            const bool expected = std::find(c.controls.begin(), c.controls.end(), std::string_view(id)) != c.controls.end();
            EXPECT_EQ(control(id) != nullptr, expected) << id;
        }
        // Escape and a click outside leave every update dialog open.
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(4, 4));
        // Gives a dialog that reacted to the key or the click time to close before it is checked.
        QTest::qWait(50);
        EXPECT_TRUE(isOpen("updateDialog"));
        if (!c.closer)
            break; // the forced dialog stays; the next test goes on from there
        click(control(c.closer));
        ASSERT_TRUE(waitOpen("updateDialog", false));
        // The service must have heard of the closing too. While it believes a dialog is showing,
        // it drops the next request, and the following round would wait in vain.
        EXPECT_FALSE(service->updateDialogShowing());
    }
}

TEST_F(UpdateDialogWindow, AForcedUpdateThatFailsShowsTheReasonOverTheDialog)
{
    service->showUpdateDialogFor(QStringLiteral("forceUpgrade"));
    ASSERT_TRUE(waitOpen("updateDialog"));
    // A second request while one shows: still one dialog, the first.
    service->showUpdateDialogFor(QStringLiteral("noUpdate"));
    // Leaves time for a second dialog to appear; the count below searches the whole window by
    // object name.
    QTest::qWait(50);
    EXPECT_EQ(dialog("updateDialog")->property("checkResult").toString(), "forceUpgrade");
    EXPECT_EQ(window->findChildren<QObject *>(QStringLiteral("updateDialog")).size(), 1);

    runner.present = false;
    // The missing updater is noticed after the press, and the forced dialog stays open beneath the
    // failure dialog, because the person still has to update.
    click(control("v3_qa_setting_software_update_now_action"));
    ASSERT_TRUE(waitOpen("updateFailureDialog"));
    EXPECT_EQ(text("updateFailureBody"), "Fail reason: updaterNotFound \nDescription: null");
    EXPECT_TRUE(isOpen("updateDialog"));

    // A click outside closes the failure dialog only.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(waitOpen("updateFailureDialog", false));
    EXPECT_TRUE(isOpen("updateDialog"));
}

TEST_F(UpdateDialogWindow, AForcedUpdateWithoutAnUpdaterSaysWhatToDoAndLetsThePersonExit)
{
    runner.present = false;
    service->showUpdateDialogFor(QStringLiteral("forceUpgrade"));
    ASSERT_TRUE(waitOpen("updateDialog"));
    EXPECT_EQ(text("updateDialogDescription"),
              "This version is no longer supported, and the update cannot be installed from here. Install the new "
              "version with your system's software manager or ask your administrator, then start the app again.");
    EXPECT_TRUE(control("v3_qa_setting_software_update_now_action"));
    EXPECT_FALSE(control("v3_qa_setting_update_close"));
    // Clicked once the opening dialog has settled where it shows.
    QQuickItem *exit = control("v3_qa_setting_software_update_exit_action");
    QRectF last;
    // Settled means two readings in a row, about 150 ms apart, give the same scene rectangle. The
    // first reading is compared with an empty rectangle, so a visible button needs at least two
    // rounds.
    ASSERT_TRUE(test::waitFor([&] {
        const QRectF now = exit->mapRectToScene(QRectF(0, 0, exit->width(), exit->height()));
        const bool settled = now == last;
        last = now;
        QTest::qWait(150);
        return settled;
    }));
    click(exit);
    ASSERT_TRUE(test::waitFor([&] { return !quitCodes.isEmpty(); }));
    // Exactly one request to quit, with exit code 0.
    EXPECT_EQ(quitCodes, QList<int>{0});
}

TEST_F(UpdateDialogWindow, AChosenUpdateThatFailsIsShownAfterTheDialogClosed)
{
    runner.present = true;
    // The updater is there and runs, but its check reports that it has nothing to install. The
    // service turns this into "unknownError" with the more exact error kept in the description.
    runner.exitCode = kUpdaterNoUpdateExitCode;
    service->showUpdateDialogFor(QStringLiteral("userChoose"));
    ASSERT_TRUE(waitOpen("updateDialog"));
    click(control("v3_qa_setting_software_update_now_action"));
    ASSERT_TRUE(waitOpen("updateFailureDialog"));
    // Unlike a forced update, a chosen one closes its dialog, so the failure dialog stands alone.
    EXPECT_FALSE(isOpen("updateDialog"));
    EXPECT_EQ(text("updateFailureBody"),
              "Fail reason: unknownError \nDescription: UpdateErrorExecption: UpdateError.updatesNotAvailable null");
    click(control("v3_qa_setting_software_update_fail_ok"));
    ASSERT_TRUE(waitOpen("updateFailureDialog", false));
}

TEST_F(UpdateDialogWindow, Screenshots)
{
    const auto shoot = [&](const QString &name) {
        // Lets the dialog finish appearing and the window repaint before the picture is taken.
        QTest::qWait(250);
        test::saveScreenshot(window, name);
    };
    // Makes the press on the update button below fail at once, which brings up the failure dialog
    // for its picture.
    runner.present = false;
    // Two sizes, two text scales and six pictures for each pair (five results and the failure
    // dialog) make 24 screenshots.
    for (const QSize size : {QSize(640, 480), QSize(1024, 768)}) {
        window->resize(size);
        for (const QString &option : {QStringLiteral("normal"), QStringLiteral("xlarge")}) {
            TextScaleProvider::instance().setOptionKey(option);
            // The suffix keeps the pictures apart: 640 by 480 with "xlarge" gives
            // "_640x480_scale2".
            const QString suffix = QStringLiteral("_%1x%2_scale%3")
                                       .arg(size.width())
                                       .arg(size.height())
                                       .arg(option == u"normal" ? 1 : 2);
            // "forceUpgrade" has to come last: its dialog is left open, and its update button is
            // what opens the failure dialog after the loop.
            for (const char *result : {"userChoose", "noUpdate", "noNetwork", "notConfigured", "forceUpgrade"}) {
                service->showUpdateDialogFor(QString::fromLatin1(result));
                ASSERT_TRUE(waitOpen("updateDialog"));
                shoot(QStringLiteral("update_dialog_") + QLatin1String(result) + suffix);
                if (QByteArrayView(result) != "forceUpgrade") {
                    QMetaObject::invokeMethod(dialog("updateDialog"), "close");
                    ASSERT_TRUE(waitOpen("updateDialog", false));
                }
            }
            click(control("v3_qa_setting_software_update_now_action"));
            ASSERT_TRUE(waitOpen("updateFailureDialog"));
            shoot(QStringLiteral("update_failure_dialog") + suffix);
            // Both dialogs are closed through their own close method, as the forced one has no
            // close control. One left open would block the first dialog of the next round.
            QMetaObject::invokeMethod(dialog("updateFailureDialog"), "close");
            QMetaObject::invokeMethod(dialog("updateDialog"), "close");
            ASSERT_TRUE(waitOpen("updateDialog", false));
            ASSERT_TRUE(waitOpen("updateFailureDialog", false));
        }
    }
}
