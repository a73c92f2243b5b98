// The settings panel and the hidden debug page in the real main window: the
// gear opens the language page, a language and a text size are stored and
// applied at once, the update check without a network, the legal pages, the
// debug page's taps and switches, and screenshots of every page at 640x480
// and 1024x768, text scale 1 and 2 (the build's artifact folder).
#include "app/composition.h"
#include "app/pc_state/connectivity.h"
#include "base/debug_switches.h"
#include "base/logging.h"
#include "base/preferences.h"
#include "base/text_scale_provider.h"
#include "main_window_test.h"
#include "media/media_facade.h"
#include "media/stats/rtc_log_writer.h"
#include "screenshots.h"
#include "test_support.h"
#include "ui/pages/debug/debug_switch_page_state.h"
#include "ui/pages/settings/license_entries.h"
#include "ui/pages/settings/setting_page_notifier.h"

#include <QDir>
#include <QFont>
#include <QQuickItem>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

using namespace quorvel;

namespace {

// Drives the real main window with clicks and keys. The helpers look items up by object name in
// the visible scene and poll for them, because pages, menus and stored values follow a click with
// some delay. Checks then read the items' properties, the stored preferences and the composition's
// state objects. Preferences, text scale, composition and connectivity belong to the process and
// outlive a test's engine, so SetUp and TearDown reset some of them and the tests that change
// others put them back themselves.
class SettingsWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        // Without this wrapper a fatal failure in the base SetUp would only leave that function,
        // and the lines below would run on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        // The program's store is the file of the first test in this process:
        // each test starts past the licence and in the system's language.
        Preferences::instance().setBool(QStringLiteral("app_showEULA"), false);
        // Both preferences are written before startOnMainPage, because the start picks the stored
        // language up.
        Preferences::instance().setString(QStringLiteral("app_language"), QString());
        startOnMainPage();
        // A start that failed leaves a picture of where it got stuck; window is tested first
        // because the failure can come before there is one.
        if (HasFatalFailure() && window)
            test::saveScreenshot(window, QStringLiteral("settings_setup_failure"));
    }

    void TearDown() override
    {
        // The scale provider is shared by the whole process. Without this a test that ends at 1.5
        // would hand that size to the next one, and the keyboard test counts on starting at
        // normal.
        TextScaleProvider::instance().setOptionKey(QStringLiteral("normal"));
        engine.reset();
    }

    // The same composition serves each test, so page and view states set through it survive
    // engine.reset().
    Composition &composition() { return *test::TestProgram::instance().composition; }

    QString storedText(const char *key)
    {
        // The fallback text tells a key that was never stored from one that holds a value.
        return Preferences::instance().stringValue(QString::fromLatin1(key), QStringLiteral("(none)"));
    }
    double storedNumber(const char *key)
    {
        // The fallback -1 stands for a missing key; a text size such as 1.5 cannot be mistaken for
        // it.
        return Preferences::instance().doubleValue(QString::fromLatin1(key), -1);
    }

    // The visible item of that name, looked up in the scene (list and
    // repeater rows are items of the scene but not children of the window).
    static QQuickItem *visibleIn(QQuickItem *item, const QString &name)
    {
        // A hidden item ends the search of its whole subtree, since its children are not visible
        // either. Visibility here says nothing about clipping: a row scrolled out of its list is
        // still found.
        if (!item->isVisible())
            return nullptr;
        if (item->objectName() == name)
            return item;
        // Depth first in child order, so where several items share a name, as the licence rows do,
        // the first one in the scene wins.
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = visibleIn(child, name))
                return found;
        }
        return nullptr;
    }

    QQuickItem *seen(const QString &name)
    {
        // Climbs to the topmost item first, so that whatever lies beside the content item is
        // searched as well as what lies under it.
        QQuickItem *root = window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return visibleIn(root, name);
    }

    QQuickItem *waitShown(const QString &name)
    {
        QQuickItem *item = nullptr;
        // Each poll stores its result in item, so after a timeout item is null. The callers have
        // to check for that before they use it.
        test::waitFor([&] { return (item = seen(name)) != nullptr; });
        return item;
    }

    bool waitGone(const QString &name)
    {
        // A destroyed item and a hidden one both count as gone, because seen() finds visible items
        // only.
        return test::waitFor([&] { return seen(name) == nullptr; });
    }

    // Opens the panel with the gear; its language page shows.
    QQuickItem *openPanel()
    {
        QQuickItem *gear = waitShown(QStringLiteral("v3_qa_setting"));
        // An ASSERT needs a function that returns void, so a missing gear is recorded here and
        // reported to the caller as null. The callers assert on the result.
        EXPECT_TRUE(gear);
        if (!gear)
            return nullptr;
        click(gear);
        QQuickItem *page = waitShown(QStringLiteral("v3_qa_language_page"));
        return page;
    }

    // The tests click row 0 for the language page, 1 for accessibility, 2 for the legal page and 4
    // for the update check.
    QQuickItem *row(int index) { return waitShown(QStringLiteral("v3_qa_setting_select_%1").arg(index)); }

    bool highlighted(int index)
    {
        QQuickItem *button = row(index);
        // The highlight is a property of the inner settingsRow item, not of the named button
        // around it. A row that never shows reads as false.
        return button && button->findChild<QQuickItem *>(QStringLiteral("settingsRow"))->property("highlighted").toBool();
    }

    void closePanel()
    {
        click(waitShown(QStringLiteral("v3_qa_setting_menu_close")));
        // Waits until the panel has gone, so that the next click lands on the main window and not
        // on a panel still closing.
        EXPECT_TRUE(waitGone(QStringLiteral("v3_qa_setting_menu_close")));
    }

    void tapDebugEntry(int times)
    {
        QQuickItem *entry = seen(QStringLiteral("hiddenDebugEntry"));
        // This assertion leaves the helper alone, not the test, which is why the callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(entry);
        for (int i = 0; i < times; ++i)
            click(entry);
    }

    void clickSwitch(const char *row)
    {
        QQuickItem *item = waitShown(QString::fromLatin1(row));
        ASSERT_TRUE(item) << row;
        // The click goes to the switch inside the row, not to the middle of the row. The parameter
        // hides the row() helper within this method.
        click(item->findChild<QQuickItem *>(QStringLiteral("switch")));
    }
};

TEST_F(SettingsWindow, GearOpensTheLanguagePageWithItsRowHighlighted)
{
    // Puts the shared state on another page first, so that the check below shows the gear itself
    // going back to the language page.
    composition().settingPages().setPage(SettingPageState::accessibility);
    ASSERT_TRUE(openPanel());
    EXPECT_EQ(composition().settingPages().page(), SettingPageState::language);
    EXPECT_TRUE(highlighted(0));
    for (int index = 1; index <= 5; ++index)
        EXPECT_FALSE(highlighted(index)) << index;

    // Legal and Privacy stays highlighted while a licence text is shown.
    click(row(2));
    ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_legal_page")));
    const QString firstName = licenseEntries().first().name;
    // A licence row's object name is this prefix, with its trailing space, followed by the entry's
    // name.
    click(waitShown(QStringLiteral("v3_qa_setting_legal_policy ") + firstName));
    QQuickItem *text = waitShown(QStringLiteral("v3_qa_license_text_page"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(highlighted(2));
    EXPECT_EQ(text->findChild<QQuickItem *>(QStringLiteral("licenseTitle"))->property("text").toString(), firstName);
    EXPECT_EQ(text->findChild<QQuickItem *>(QStringLiteral("licenseBody"))->property("text").toString(),
              licenseEntries().first().licenseText);
    // Back, then the privacy policy with the catalogue's text.
    click(waitShown(QStringLiteral("v3_qa_setting_menu_back")));
    ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_legal_page")));
    click(waitShown(QStringLiteral("v3_qa_setting_privacy_policy")));
    text = waitShown(QStringLiteral("v3_qa_license_text_page"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->findChild<QQuickItem *>(QStringLiteral("licenseTitle"))->property("text").toString(),
              "Privacy policy");
    EXPECT_TRUE(text->findChild<QQuickItem *>(QStringLiteral("licenseBody"))
                    ->property("text").toString().startsWith("Tessavine respects your privacy"));
    // With plain text, characters that look like markup are shown as they are and not interpreted.
    EXPECT_EQ(text->findChild<QQuickItem *>(QStringLiteral("licenseBody"))->property("textFormat").toInt(),
              Qt::PlainText);
    closePanel();

    // The next opening starts on the language page again.
    ASSERT_TRUE(openPanel());
    // The panel was closed with row 2 highlighted, so row 0 here means the page was chosen anew
    // and not remembered.
    EXPECT_TRUE(highlighted(0));
    EXPECT_FALSE(highlighted(2));
}

TEST_F(SettingsWindow, LegalRowsGrowWithTheTextSizeAndLeaveOutTheMakersComponents)
{
    // Set before the panel opens, so the legal page is created at this size.
    TextScaleProvider::instance().setOptionKey(QStringLiteral("xlarge"));
    ASSERT_TRUE(openPanel());
    click(row(2));
    QQuickItem *legal = waitShown(QStringLiteral("v3_qa_legal_page"));
    ASSERT_TRUE(legal);
    EXPECT_EQ(legal->property("rowHeight").toReal(), 80.0);
    // The list comparison is exact: a further name, a missing one or another order fails.
    EXPECT_EQ(legal->property("leaveOut").toStringList(),
              QStringList({"display_channel", "lumen_input_injection", "lumen_virtual_display"}));
}

TEST_F(SettingsWindow, ALanguageChoiceIsStoredAppliedAtOnceAndKeptAfterARestart)
{
    ASSERT_TRUE(openPanel());
    QQuickItem *english = waitShown(QStringLiteral("languageRow_English"));
    ASSERT_TRUE(english);
    EXPECT_TRUE(english->property("selected").toBool()) << "the system language (English here)";
    QQuickItem *deutsch = waitShown(QStringLiteral("languageRow_Deutsch"));
    ASSERT_TRUE(deutsch);
    click(deutsch);
    ASSERT_TRUE(test::waitFor([&] { return storedText("app_language") == "Deutsch"; }));
    // The German word in the label of a row already on screen shows that the running window was
    // translated, without a new start.
    EXPECT_TRUE(test::waitFor([&] { return row(0)->property("semanticLabel").toString().contains("Sprache"); }))
        << row(0)->property("semanticLabel").toString().toStdString();
    // Looked up afresh, because the change of language may have replaced the row that the earlier
    // pointer names.
    EXPECT_TRUE(waitShown(QStringLiteral("languageRow_Deutsch"))->property("selected").toBool());

    // A fresh start comes up in German.
    engine.reset();
    // Calls startOnMainPage alone: the full SetUp would overwrite app_language, and the stored
    // choice could not be seen to survive.
    ASSERT_NO_FATAL_FAILURE(startOnMainPage());
    ASSERT_TRUE(openPanel());
    EXPECT_TRUE(test::waitFor([&] { return row(0)->property("semanticLabel").toString().contains("Sprache"); }));
    EXPECT_TRUE(waitShown(QStringLiteral("languageRow_Deutsch"))->property("selected").toBool());
    click(waitShown(QStringLiteral("languageRow_English")));
    EXPECT_TRUE(test::waitFor([&] { return storedText("app_language") == "English"; }));
}

TEST_F(SettingsWindow, TextSizeLargeIsStoredAndScalesTheTextAtOnce)
{
    ASSERT_TRUE(openPanel());
    click(row(1));
    QQuickItem *page = waitShown(QStringLiteral("v3_qa_accessibility_page"));
    ASSERT_TRUE(page);
    QQuickItem *field = waitShown(QStringLiteral("textSizeField"));
    ASSERT_TRUE(field);
    // The page hands out its dropdown as a property, and the test reads menuOpen from it instead
    // of judging by what is drawn.
    QObject *dropdown = page->property("dropdown").value<QObject *>();
    ASSERT_TRUE(dropdown);

    // Two taps open and close the menu; nothing is chosen.
    const double storedBefore = storedNumber("app_textSize");
    click(field);
    ASSERT_TRUE(test::waitFor([&] { return dropdown->property("menuOpen").toBool(); }));
    click(field);
    ASSERT_TRUE(test::waitFor([&] { return !dropdown->property("menuOpen").toBool(); }));
    EXPECT_EQ(storedNumber("app_textSize"), storedBefore);

    click(field);
    QQuickItem *large = waitShown(QStringLiteral("textSizeOption_large"));
    ASSERT_TRUE(large);
    // The menu settles its size after it shows: click where the row stays.
    QPointF at;
    // Settled means the row's centre was the same in two polls at least 50 ms apart. The first
    // poll compares with (0, 0) and so normally fails; centres at y 300, 310, 310 would settle on
    // the third. qWait keeps the event loop running, so the layout can go on meanwhile.
    ASSERT_TRUE(test::waitFor([&] {
        const QPointF now = large->mapToScene(QPointF(large->width() / 2, large->height() / 2));
        const bool settled = now == at;
        at = now;
        QTest::qWait(50);
        return settled;
    }));
    click(large);
    // The store holds the factor and not the option's name. An exact comparison is fine, as 1.5
    // has an exact binary form.
    ASSERT_TRUE(test::waitFor([&] { return storedNumber("app_textSize") == 1.5; }));
    EXPECT_EQ(TextScaleProvider::instance().scaleFactor(), 1.5);
    EXPECT_FALSE(dropdown->property("menuOpen").toBool());
    QQuickItem *label = waitShown(QStringLiteral("textSizeFieldLabel"));
    ASSERT_TRUE(label);
    EXPECT_TRUE(test::waitFor([&] { return label->property("font").value<QFont>().pixelSize() == 21; }))
        << "14 at 1.5";

    // Opened again, the field shows the size in force.
    click(row(0));
    ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_language_page")));
    click(row(1));
    ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_accessibility_page")));
    EXPECT_EQ(waitShown(QStringLiteral("textSizeFieldLabel"))->property("text").toString(), "Large (1.5)");

    // Closing the panel with the menu open takes the menu away.
    click(waitShown(QStringLiteral("textSizeField")));
    ASSERT_TRUE(waitShown(QStringLiteral("textSizeOption_normal")));
    closePanel();
    // seen() searches the whole scene, so a menu left behind after its page closed would still be
    // found here.
    EXPECT_TRUE(waitGone(QStringLiteral("textSizeOption_normal")));
}

// The text-size menu by keys alone: arrows open it on the size in force and
// move, Enter chooses, Escape closes, and the focus comes back to the field;
// a row that takes the focus in the scrolled legal list comes into view; the
// name page opens with its field ready for typing.
TEST_F(SettingsWindow, TheKeyboardAloneWorksTheTextSizeMenuTheListsAndTheNameField)
{
    ASSERT_TRUE(openPanel());
    click(row(1));
    QQuickItem *page = waitShown(QStringLiteral("v3_qa_accessibility_page"));
    ASSERT_TRUE(page);
    QObject *dropdown = page->property("dropdown").value<QObject *>();
    QQuickItem *field = waitShown(QStringLiteral("textSizeField"));
    ASSERT_TRUE(dropdown && field);
    field->forceActiveFocus(Qt::TabFocusReason); // where Tab brings a person
    // The short wait lets the focus move before the next key is sent; the key goes to whichever
    // item has the focus at that moment.
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(window, k);
        QTest::qWait(30);
    };
    // Compares the object name of the focused item on each poll. For a moment there may be no
    // focused item, hence the null check.
    const auto focused = [&](const char *name) {
        return test::waitFor([&] {
            QQuickItem *item = window->activeFocusItem();
            return item && item->objectName() == QLatin1String(name);
        });
    };

    key(Qt::Key_Down);
    ASSERT_TRUE(test::waitFor([&] { return dropdown->property("menuOpen").toBool(); }));
    EXPECT_TRUE(focused("textSizeOption_normal")) << "the size in force";
    key(Qt::Key_Up);
    EXPECT_TRUE(focused("textSizeOption_normal")) << "the first stays";
    // Three presses from normal lead to large, then xlarge, then nowhere further: the focus does
    // not wrap round to the first option.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_TRUE(focused("textSizeOption_xlarge")) << "the last stays";
    key(Qt::Key_Up);
    EXPECT_TRUE(focused("textSizeOption_large"));
    key(Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return storedNumber("app_textSize") == 1.5; }));
    EXPECT_TRUE(test::waitFor([&] { return !dropdown->property("menuOpen").toBool(); }));
    EXPECT_TRUE(focused("textSizeField"));

    key(Qt::Key_Return);
    EXPECT_TRUE(focused("textSizeOption_large")) << "opens on the size in force";
    // Moves the focus off large before Escape. If Escape chose the focused row, the stored size
    // would no longer be 1.5.
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_TRUE(test::waitFor([&] { return !dropdown->property("menuOpen").toBool(); }));
    EXPECT_TRUE(focused("textSizeField"));
    EXPECT_EQ(storedNumber("app_textSize"), 1.5) << "Escape chooses nothing";
    TextScaleProvider::instance().setOptionKey(QStringLiteral("normal"));

    // The licence list scrolls; Tab from its first row on brings each row into view.
    click(row(2));
    QQuickItem *list = waitShown(QStringLiteral("licenseList"));
    ASSERT_TRUE(list);
    QQuickItem *first = waitShown(QStringLiteral("licenseRow"));
    ASSERT_TRUE(first);
    first->forceActiveFocus(Qt::TabFocusReason);
    // The list has to be long enough that 12 presses stay inside it and yet pass the bottom of the
    // view. The two checks after the loop confirm both.
    for (int i = 0; i < 12; ++i)
        key(Qt::Key_Tab);
    QQuickItem *now = window->activeFocusItem();
    ASSERT_TRUE(now && now->objectName() == QLatin1String("licenseRow"));
    EXPECT_GT(list->property("contentY").toReal(), 0) << "the list moved";
    // The row moves with the scrolled content while the list's frame stays put, so both rectangles
    // are taken to scene coordinates before they are compared.
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const QRectF row = now->mapRectToScene(QRectF(0, 0, now->width(), now->height()));
    EXPECT_TRUE(shown.contains(row)) << "the focused row is in view";
    closePanel();

    // The name page.
    composition().views().setViewState(ViewState::moderatorName);
    ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_moderator_name_page")));
    EXPECT_TRUE(test::waitFor([&] {
        // The text input is two levels below the named item, so each parent is checked before the
        // next step up. The class is tested by name because QQuickTextInput is private to Qt.
        QQuickItem *item = window->activeFocusItem();
        return item && item->inherits("QQuickTextInput") && item->parentItem() &&
               item->parentItem()->parentItem() &&
               item->parentItem()->parentItem()->objectName() == QLatin1String("v3_qa_main_moderator_input_hint");
    })) << "the name field has the focus";
    // The view state lives in the composition and outlasts this test, so it goes back to idle.
    composition().views().setViewState(ViewState::idle);
}

TEST_F(SettingsWindow, CheckForUpdatesWithoutANetworkShowsTheNoNetworkDialog)
{
    ConnectivityMonitor &connectivity = *test::TestProgram::instance().connectivity;
    // Feeds the monitor the result directly, so the machine's real network plays no part.
    connectivity.onChanged(ConnectivityResult::none);
    ASSERT_TRUE(openPanel());
    click(row(4));
    QObject *dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        // The dialog is searched for as a QObject child of the window, not with seen(), which
        // finds visual items only. Its opened property turns true once the opening transition is
        // over.
        dialog = window->findChild<QObject *>(QStringLiteral("updateDialog"));
        return dialog && dialog->property("opened").toBool();
    }));
    EXPECT_EQ(dialog->property("checkResult").toString(), "noNetwork");
    QMetaObject::invokeMethod(dialog, "close");
    // The monitor is shared with the other tests, so the missing network must not stay behind.
    connectivity.onChanged(ConnectivityResult::wifi);
    test::waitFor([&] { return !dialog->property("visible").toBool(); });
}

TEST_F(SettingsWindow, FiveTapsInARowOpenTheDebugPageAndItsSwitchesAct)
{
    // Tall enough for every switch to be seen without scrolling.
    window->resize(1024, 768);
    ASSERT_TRUE(test::waitFor([&] { return window->height() == 768; }));
    // Four taps, a rebuild of the home page, one tap: nothing.
    ASSERT_NO_FATAL_FAILURE(tapDebugEntry(4));
    composition().views().setViewState(ViewState::idle);
    // This makes five taps in all, but the rebuilt home page started counting at zero, so the
    // count now stands at one.
    ASSERT_NO_FATAL_FAILURE(tapDebugEntry(1));
    QTest::qWait(200);
    EXPECT_FALSE(seen(QStringLiteral("debugSwitchPage")));

    // Four more complete the row begun by the single tap above: 1 + 4 = 5.
    ASSERT_NO_FATAL_FAILURE(tapDebugEntry(4));
    ASSERT_TRUE(waitShown(QStringLiteral("debugSwitchPage")));
    // The count starts over once the page opens, so opening it again takes another five taps.
    EXPECT_EQ(seen(QStringLiteral("hiddenDebugEntry"))->property("tapCount").toInt(), 0);

    // A press outside the panel leaves it open.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() - 10, 10));
    // Nothing is expected to happen, so there is no condition to poll for; a fixed wait gives a
    // wrong close time to show.
    QTest::qWait(200);
    EXPECT_TRUE(seen(QStringLiteral("debugSwitchPage")));

    DebugSwitchPageState &state = composition().debugSwitches();
    // The overlay flag and the log level act on the whole process, so both are noted here and put
    // back at the end.
    const bool overlayBefore = state.flagsInForce().showDebugOverlay;
    const LogLevel levelBefore = rootLogLevel();

    clickSwitch("debugOverlaySwitch");
    ASSERT_TRUE(test::waitFor([&] { return state.flagsInForce().showDebugOverlay; }));
    EXPECT_TRUE(composition().media().debugOverlayOn()) << "the sharing page's overlay follows";
    EXPECT_TRUE(Preferences::instance().boolValue(QStringLiteral("ShowDebugOverlay"), false));
    EXPECT_TRUE(waitShown(QStringLiteral("restartHint")));

    clickSwitch("verboseLogSwitch");
    EXPECT_TRUE(test::waitFor([&] { return rootLogLevel() == LogLevel::Finest; }));

    // The statistics log asks for a folder; the files go there.
    QTemporaryDir logs;
    clickSwitch("rtcStatsLogSwitch");
    QObject *page = seen(QStringLiteral("debugSwitchPage"));
    QObject *picker = page->property("folderDialog").value<QObject *>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(test::waitFor([&] { return picker->property("visible").toBool(); }));
    // The folder as the picker would answer it; closing it then changes nothing.
    state.folderPicked(logs.path());
    QMetaObject::invokeMethod(picker, "close");
    // No second folder is picked: the event log uses the one chosen for the statistics log.
    clickSwitch("rtcEventLogSwitch");
    ASSERT_TRUE(test::waitFor([&] { return state.statsLog() && state.eventLog(); }));
    EXPECT_EQ(waitShown(QStringLiteral("logFolderText"))->property("text").toString(), logs.path());
    RtcLogWriter &writer = composition().rtcLogWriter();
    EXPECT_EQ(writer.directory(), logs.path());
    ASSERT_TRUE(writer.startEventLog(true));
    writer.logEvent(QStringLiteral("test"));
    writer.stopEventLog();
    const QStringList files = QDir(logs.path()).entryList(QDir::Files);
    EXPECT_TRUE(files.filter(QStringLiteral("webrtc_event_log_")).size() == 1) << files.join(' ').toStdString();

    clickSwitch("rtcStatsLogSwitch");
    clickSwitch("rtcEventLogSwitch");
    // The directory is expected to be empty once both logs are off. The writer has to let go of it
    // before logs goes out of scope and deletes the folder.
    EXPECT_TRUE(test::waitFor([&] { return writer.directory().isEmpty(); }));
    EXPECT_FALSE(seen(QStringLiteral("logFolderText")));

    // The back arrow closes it.
    click(waitShown(QStringLiteral("debugBack")));
    EXPECT_TRUE(waitGone(QStringLiteral("debugSwitchPage")));

    state.setShowDebugOverlay(overlayBefore);
    setRootLogLevel(levelBefore);
}

TEST_F(SettingsWindow, ScreenshotsOfEveryPageAtBothSizesAndTextScales)
{
    const auto shoot = [&](const QString &name) {
        // Gives transitions and layout time to finish before the picture is taken.
        QTest::qWait(200);
        test::saveScreenshot(window, name);
    };
    const int licenseIndex = [] {
        const QList<LicenseEntry> &entries = licenseEntries();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].name == QLatin1String("libx264-164"))
                return i;
        }
        // Falls back to the first entry if no licence has that name, so the page still has a text
        // to show.
        return 0;
    }();

    test::forEachScreenshotLayout(window, [&](const QString &suffix) {
        shoot(QStringLiteral("home_gear") + suffix);
        ASSERT_TRUE(openPanel());
        shoot(QStringLiteral("settings_language") + suffix);
        click(row(1));
        ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_accessibility_page")));
        click(waitShown(QStringLiteral("textSizeField")));
        ASSERT_TRUE(waitShown(QStringLiteral("textSizeOption_large")));
        shoot(QStringLiteral("settings_accessibility") + suffix);
        // The menu was left open for the picture; this second click closes it, so that the next
        // click reaches the row.
        click(waitShown(QStringLiteral("textSizeField")));
        click(row(2));
        ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_legal_page")));
        shoot(QStringLiteral("settings_legal") + suffix);
        // Sets the page directly, which spares scrolling the list to an entry that may be out of
        // view.
        composition().settingPages().setPage(SettingPageState::licenses, licenseIndex);
        ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_license_text_page")));
        shoot(QStringLiteral("settings_license_text") + suffix);
        // Without an index the same page shows the privacy policy. The page is already up and only
        // its text changes, so there is no new item to wait for; the delay in shoot covers it.
        composition().settingPages().setPage(SettingPageState::licenses);
        shoot(QStringLiteral("settings_privacy") + suffix);
        closePanel();

        ASSERT_NO_FATAL_FAILURE(tapDebugEntry(5));
        ASSERT_TRUE(waitShown(QStringLiteral("debugSwitchPage")));
        shoot(QStringLiteral("debug_page") + suffix);
        click(waitShown(QStringLiteral("debugBack")));
        // Each round has to end on the bare home page, because the next one begins with its
        // picture and the gear.
        ASSERT_TRUE(waitGone(QStringLiteral("debugSwitchPage")));
    });
}

} // namespace
