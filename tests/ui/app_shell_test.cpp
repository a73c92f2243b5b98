// The whole main window from start to quit, on the offscreen platform.
#include "screenshots.h"
#include "base/display_code_store.h"
#include "base/preferences.h"
#include "base/qml_singletons.h"
#include "fake_audio_switcher.h"
#include "media/media_facade.h"
#include "main_window_test.h"
#include "test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "common/presentation_exit_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace quorvel;

namespace {

// Stands for the presentation controller.
class ExitRecorder : public QObject, public PresentationExitPort
{
    Q_OBJECT
    Q_INTERFACES(quorvel::PresentationExitPort)
public:
    // In call order, because the exit test also checks which call came first.
    QStringList calls;
    void stopPresent() override { calls << QStringLiteral("stopPresent"); }
    void presentEnd(bool fullReset) override
    {
        // The full reset gets its own text, so a test that expects the plain end fails if a full
        // one is asked for.
        calls << (fullReset ? QStringLiteral("presentEnd(full)") : QStringLiteral("presentEnd"));
    }
};

// A singleton of the module, as the root component sees it.
QObject *singleton(QObject *root, const QString &name)
{
    // Evaluates the bare name in the root's own context, where the root component's imports apply.
    // A name that does not resolve gives null, so callers must check the result.
    QQmlExpression expression(qmlContext(root), root, name);
    return expression.evaluate().value<QObject *>();
}

} // namespace

// Drives the real window through the object names of its items. A test first prepares the stored
// settings, then calls start(), and from there waits for what appears, since pages and dialogs
// change while the event loop runs.
class UiAppShell : public test::MainWindowTest
{
protected:
    // Called by each test rather than during set-up, so that storeShowEula() can run before the
    // window reads the setting. The short default delay keeps the splash page from slowing the
    // tests.
    void start(int splashDelayMs = 50) { startMainWindow(splashDelayMs); }

    // Finds the first descendant of that name, visible or not, or null. Use shown() to ask whether
    // something can be seen.
    template<typename T = QObject>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }

    // A page replaced a moment ago may linger hidden until deleted.
    bool shown(const QString &name) const
    {
        // Looks at every item of the name, because the first match may be the hidden old page
        // while the new one is already visible.
        const auto items = window->findChildren<QQuickItem *>(name);
        return std::any_of(items.begin(), items.end(),
                           [](QQuickItem *item) { return item->isVisible(); });
    }

    // Works for any named item, not just pages. It only reports a timeout, so the caller has to
    // assert the result.
    bool waitForPage(const QString &name) { return test::waitFor([&] { return shown(name); }); }

    using MainWindowTest::click;
    // The using line above keeps the base class's click(item) reachable, which this overload would
    // otherwise hide. A failed assertion here leaves this function, not the test that called it.
    void click(const QString &name)
    {
        auto *item = find<QQuickItem>(name);
        ASSERT_TRUE(item) << name.toStdString();
        click(item);
    }

    bool exitDialogShown() const
    {
        // A dialog that has not been created counts as not shown. Its visibility is read as a
        // property because it is found as a plain QObject.
        auto *dialog = find(QStringLiteral("exitDialog"));
        return dialog && dialog->property("visible").toBool();
    }
};

// Stores no licence setting beforehand, which is what makes this a first start.
TEST_F(UiAppShell, FirstStartShowsSplashThenLicenceAndAgreeingStoresTheFlag)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(shown(QStringLiteral("v3_qa_splash_page")));
    ASSERT_TRUE(waitForPage(QStringLiteral("v3_qa_eula_page")));
    // The card shows once the hyphenation patterns are in, as a person sees it.
    ASSERT_TRUE(waitForPage(QStringLiteral("eulaCard")));
    // Waits for the content as well as the card, since the item may exist before its text is set.
    ASSERT_TRUE(test::waitFor([&] {
        auto *text = find(QStringLiteral("eulaText"));
        return text && text->property("text").toString().contains(QStringLiteral("Quorvel Sender"));
    }));

    click(QStringLiteral("eulaAgreeButton"));
    ASSERT_TRUE(waitForPage(QStringLiteral("v3_qa_home_page")));
    QSettings stored(preferencesFile(), QSettings::IniFormat);
    // Compared as text: the INI file holds the flag as the word false.
    EXPECT_EQ(stored.value(QStringLiteral("app_showEULA")).toString(), QStringLiteral("false"));
}

TEST_F(UiAppShell, LaterStartGoesStraightHome)
{
    storeShowEula(false);
    ASSERT_NO_FATAL_FAILURE(start());
    bool sawLicence = false;
    ASSERT_TRUE(test::waitFor([&] {
        // Asks whether the page exists, not whether it is visible, and remembers a sighting, so a
        // licence page that was gone again by the time home appeared still counts.
        sawLicence = sawLicence || find(QStringLiteral("v3_qa_eula_page"));
        return shown(QStringLiteral("v3_qa_home_page"));
    }));
    EXPECT_FALSE(sawLicence);
}

TEST_F(UiAppShell, ClosingFromTheLicenceAsksAndCancelKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("v3_qa_eula_page")));
    // close() is answered with a question here: the window stays until Exit is chosen in the
    // dialog.
    window->close();
    ASSERT_TRUE(test::waitFor([&] { return exitDialogShown(); }));
    click(QStringLiteral("v3_qa_exit_action_cancel"));
    ASSERT_TRUE(test::waitFor([&] { return !exitDialogShown(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(shown(QStringLiteral("v3_qa_eula_page")));

    ASSERT_TRUE(waitForPage(QStringLiteral("eulaCard")));
    click(QStringLiteral("eulaDisagreeButton")); // asks the same way
    ASSERT_TRUE(test::waitFor([&] { return exitDialogShown(); }));
    click(QStringLiteral("v3_qa_exit_action_exit"));
    EXPECT_TRUE(test::waitFor([&] { return !window->isVisible(); }));
}

TEST_F(UiAppShell, ExitFromHomeAsksOnceThenEndsThePresentationAndCloses)
{
    storeShowEula(false);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("v3_qa_home_page")));
    auto *state = find(QStringLiteral("homePageState"));
    ASSERT_TRUE(state);
    ExitRecorder recorder;
    test::FakeAudioSwitcher audio;
    // Only the audio switcher is supplied, which is the part whose restore count is checked below.
    MediaFacade media{{nullptr, &audio, nullptr, {}}};
    // Handed over as a plain QObject pointer. The recorder also declares PresentationExitPort as a
    // Qt interface, so qobject_cast can find it from there.
    state->setProperty("presentController", QVariant::fromValue<QObject *>(&recorder));
    state->setProperty("media", QVariant::fromValue(&media));
    // The string form of the signal is needed because the state object is known here only as a
    // QObject.
    QSignalSpy dialogs(state, SIGNAL(exitDialogRequested()));

    // The second close arrives before the dialog has been waited for and must not request another
    // one: one request is expected for both.
    window->close();
    window->close();
    ASSERT_TRUE(test::waitFor([&] { return exitDialogShown(); }));
    EXPECT_EQ(dialogs.size(), 1);

    // Escape and a click outside leave it open.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    // There is no change to wait for, so the dialog gets a moment in which it could wrongly close.
    QTest::qWait(50);
    EXPECT_TRUE(exitDialogShown());

    // Keyboard only: Tab reaches the close icon, Exit and Cancel, each with its ring.
    QStringList ringed;
    // Three presses for three buttons. The name of each button with a visible ring is noted after
    // every press, so a button skipped, or ringed after two presses, changes the list and fails
    // the comparison.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        for (const char *name : {"v3_exit_close", "v3_qa_exit_action_exit", "v3_qa_exit_action_cancel"}) {
            auto *button = find(QString::fromLatin1(name));
            if (button && button->property("ringVisible").toBool())
                ringed << QString::fromLatin1(name);
        }
    }
    // Sorted because the order in which Tab visits the buttons is not part of the check.
    ringed.sort();
    EXPECT_EQ(ringed, (QStringList{"v3_exit_close", "v3_qa_exit_action_cancel", "v3_qa_exit_action_exit"}));

    click(QStringLiteral("v3_qa_exit_action_cancel"));
    ASSERT_TRUE(test::waitFor([&] { return !exitDialogShown(); }));
    // Gives a delayed close time to show itself before the checks that cancelling changed nothing.
    QTest::qWait(150);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_EQ(audio.restores, 0);

    window->close();
    ASSERT_TRUE(test::waitFor([&] { return exitDialogShown(); }));
    // Cancelling must make room for a new question: the third close raises the count from 1 to 2.
    EXPECT_EQ(dialogs.size(), 2);
    click(QStringLiteral("v3_qa_exit_action_exit"));
    ASSERT_TRUE(test::waitFor([&] { return !window->isVisible(); }));
    // The presentation is stopped before it is ended, and the end is not a full reset.
    EXPECT_EQ(recorder.calls, (QStringList{"stopPresent", "presentEnd"}));
    EXPECT_EQ(audio.restores, 1);
}

// Saved codes that could not be read were moved aside at start-up: the home
// page says where, once, and the list starts empty.
class UiAppShellWithDamagedCodes : public UiAppShell
{
protected:
    // Declared before the store, so the store is destroyed first and the folder is deleted after
    // it.
    QTemporaryDir documents;
    DisplayCodeStore codes{nullptr};

    // Gives QML the very store that the test opened, after the base class has provided its own
    // objects.
    void provide(QQmlEngine *engine) override
    {
        UiAppShell::provide(engine);
        provideQmlSingleton(engine, "DisplayCodeStore", &codes);
    }
};

TEST_F(UiAppShellWithDamagedCodes, TheHomePageSaysOnceWhereTheUnreadableCodesWent)
{
    ASSERT_TRUE(QDir(documents.path()).mkpath(QStringLiteral("display_code_db")));
    QFile damaged(documents.filePath(QStringLiteral("display_code_db/display_code.sqlite")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 5200 bytes of text. An empty file would not do, because SQLite opens one as a new database.
    damaged.write(QByteArray("not a database, only words").repeated(200));
    damaged.close();
    // Succeeds in spite of the damaged file. It runs before the window exists, so the home page
    // has to learn of the folder from the store afterwards; a signal sent during opening would
    // reach no page.
    ASSERT_TRUE(codes.openDatabase(documents.path()));
    const QString folder = codes.setAsideFolder();
    ASSERT_FALSE(folder.isEmpty());

    storeShowEula(false);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("v3_qa_home_page")));
    QObject *toasts = singleton(window, QStringLiteral("ToastCenter"));
    ASSERT_TRUE(toasts);
    // Attached once the home page is up, to count further requests. The first toast is checked
    // through its text instead.
    QSignalSpy later(toasts, SIGNAL(toastRequested(QString,QString,int)));
    ASSERT_TRUE(test::waitFor([&] {
        auto *text = find(QStringLiteral("toastText"));
        return text && text->property("text").toString().endsWith(QStringLiteral(" ") + folder);
    }));
    EXPECT_TRUE(find(QStringLiteral("toastText"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("The saved display codes could not be read.")));

    // Told once: the same folder announced again shows nothing new.
    Q_EMIT codes.savedCodesSetAside(folder);
    // A repeated toast would need a moment to be requested, so the count is read after a short
    // wait.
    QTest::qWait(50);
    EXPECT_EQ(later.size(), 0);
}

// Screenshots of every route (and the exit dialog) at text scale 1 and 2, for
// people to look at; written to the build's artifact folder.
TEST_F(UiAppShell, ScreenshotsAtTextScaleOneAndTwo)
{
    // A splash delay of ten minutes, so the splash page does not move on by itself while this test
    // navigates and takes pictures.
    ASSERT_NO_FATAL_FAILURE(start(600000));
    QObject *navigation = singleton(window, QStringLiteral("NavigationService"));
    QObject *textScale = singleton(window, QStringLiteral("TextScaleProvider"));
    ASSERT_TRUE(navigation && textScale);

    const auto shoot = [&](const QString &name) {
        // Lets the new page settle before the picture is taken.
        QTest::qWait(100);
        test::saveScreenshot(window, name);
    };

    for (const QString &option : {QStringLiteral("normal"), QStringLiteral("xlarge")}) {
        // Set before the navigation, so that the pages of this round are opened at the new scale.
        QMetaObject::invokeMethod(textScale, "setOptionKey", Q_ARG(QString, option));
        const QString suffix = option == QLatin1String("normal") ? QStringLiteral("_scale1")
                                                                  : QStringLiteral("_scale2");
        // The route is passed as a QVariant, the type that an untyped parameter of a QML function
        // has. The result of the call is not checked; a failed navigation shows up as a timeout in
        // the wait that follows.
        QMetaObject::invokeMethod(navigation, "replace", Q_ARG(QVariant, QStringLiteral("/v3splash")));
        ASSERT_TRUE(waitForPage(QStringLiteral("v3_qa_splash_page")));
        shoot(QStringLiteral("splash") + suffix);
        QMetaObject::invokeMethod(navigation, "replace", Q_ARG(QVariant, QStringLiteral("/v3eula")));
        ASSERT_TRUE(waitForPage(QStringLiteral("v3_qa_eula_page")));
        shoot(QStringLiteral("eula") + suffix);
        QMetaObject::invokeMethod(navigation, "replace", Q_ARG(QVariant, QStringLiteral("/v3home")));
        ASSERT_TRUE(waitForPage(QStringLiteral("v3_qa_home_page")));
        shoot(QStringLiteral("home") + suffix);
        window->close();
        ASSERT_TRUE(test::waitFor([&] { return exitDialogShown(); }));
        shoot(QStringLiteral("exit_dialog") + suffix);
        click(QStringLiteral("v3_qa_exit_action_cancel"));
        // The dialog has to be gone before the next round, or it would cover the splash picture at
        // the second scale.
        ASSERT_TRUE(test::waitFor([&] { return !exitDialogShown(); }));
    }
}

#include "app_shell_test.moc"
