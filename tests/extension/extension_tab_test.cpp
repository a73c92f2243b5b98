// The source dialog's Screen extension tab on a private X server: with this
// platform's plug-in it cannot be entered; with the scripted plug-in Share
// there makes the virtual screen and closes with it, and a start that brings
// no screen keeps the dialog open. Screenshots of the tab at 640x480 and
// 1024x768, text scale 1 and 2.

#include "fake_virtual_display.h"
#include "log_capture.h"
#include "quick_find.h"
#include "screenshots.h"
#include "test_program.h"
#include "test_support.h"

#include "common/desktop_source.h"
#include "media/capture/desktop_source_model.h"
#include "media/media_facade.h"
#include "media/plugins/display_mode_switcher.h"
#include "media/plugins/screen_extension_flow.h"
#include "media/plugins/virtual_display.h"
#include "ui/components/toast_center.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The window loads with its properties empty, and TabRig::open() fills them in before it calls
// openDialog(), so the dialog is created with its sources, flow and support answer already in
// place. A finish without a choice is dropped here, which is why an empty choices list in the
// controller means nothing was shared. The tracker keeps just the target of an event, and assigns
// a new array each time because changing a var array in place sends no change signal.
const char *kHost = R"(
import QtQuick
import QtQuick.Controls.Basic
import Quorvel

ApplicationWindow {
    id: host
    width: 640
    height: 480
    visible: true
    property QtObject controller: null
    property var sources: null
    property var extension: null
    property bool supported: false
    property var tracked: []
    property var dialog: null
    function setTextScale(scale) { AppStyle.textScale = scale }
    function openDialog() {
        dialog = dialogComponent.createObject(host)
        dialog.open()
    }
    Component {
        id: dialogComponent
        ScreenSourceDialog {
            sources: host.sources
            screenExtension: host.extension
            virtualDisplaySupported: host.supported
            presentController: host.controller
            receiverName: "Room 4"
            eventTracker: QtObject {
                function track(name, category, props, target) { host.tracked = host.tracked.concat([target]) }
            }
            onFinished: (choice) => { if (choice) host.controller.chooseSource(choice) }
        }
    }
}
)";

// Takes the place of the dialog's presentController and keeps what onFinished hands over, so a
// test can read the choice without starting a presentation.
class ChoiceRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString reconnectState MEMBER reconnectState CONSTANT)
public:
    QString reconnectState = QStringLiteral("idle");
    QList<ScreenSourceChoice> choices;
    // The parameter type is spelled with its namespace because moc records it as written, and QML
    // calls look the type up by that name.
    Q_INVOKABLE void chooseSource(const quorvel::ScreenSourceChoice &choice) { choices << choice; }
};

// Reports the switch as done before returning, so the flow goes straight on. The callback must not
// be empty, as calling an empty std::function throws.
class NoSwitch : public DisplayModeSwitcher
{
public:
    void switchDisplayModeToExtend(std::function<void()> done) override { done(); }
};

// The dialog in a window, over a screen layout and the given plug-in, with
// the support answer taken from Media as the source page takes it.
struct TabRig {
    // The order of these members matters, since they are destroyed in reverse. The layout comes
    // first because the source list, the scripted plug-in and the flow's listing callback all hold
    // pointers to it. The engine is the last owning member, so the QML objects go before the C++
    // objects they refer to.
    test::FakeScreenLayout layout;
    DesktopSourceModel sources{std::make_unique<test::LayoutSourceList>(&layout)};
    std::unique_ptr<VirtualDisplay> display;
    NoSwitch switcher;
    std::unique_ptr<ScreenExtensionFlow> flow;
    std::unique_ptr<MediaFacade> media;
    ChoiceRecorder controller;
    QQmlApplicationEngine engine;
    // These three point at objects the engine's QML created; the rig does not own them, and they
    // stay null until open() finds them.
    QQuickWindow *window = nullptr;
    QObject *dialog = nullptr;
    QObject *state = nullptr;

    // The plug-in is made over the rig's screen layout.
    explicit TabRig(const std::function<std::unique_ptr<IVirtualDisplayPlugin>(test::FakeScreenLayout *)> &plugin)
    {
        display = std::make_unique<VirtualDisplay>(plugin(&layout));
        display->initialize([](bool, const QString &) {});
        ScreenExtensionFlow::Parts parts;
        parts.display = display.get();
        parts.switcher = &switcher;
        parts.primaryDisplay = [](QString *) { return std::optional<PrimaryDisplayInfo>({{1280, 720}, 1.0}); };
        // The flow and the source model list the same layout, so listings by either one advance
        // its poll count. With the default script, a start event at poll 3 sets the new screen for
        // poll 5: the next listing still has one screen, the one after it has two. The callback
        // holds the rig's address, so the rig must stay where it was built.
        parts.listScreens = [this](QString *error) { return layout.list(error); };
        parts.timing = {10000, 10, 10000};
        flow = std::make_unique<ScreenExtensionFlow>(std::move(parts));
        MediaFacade::Parts mediaParts{nullptr, nullptr, &sources, {}};
        mediaParts.virtualDisplay = display.get();
        mediaParts.screenExtension = flow.get();
        media = std::make_unique<MediaFacade>(std::move(mediaParts));
    }

    bool open()
    {
        // wait() returns true just for a signal that arrives while it waits, so the answer has to
        // come through the event loop and not from inside checkVirtualDisplay().
        QSignalSpy checked(media.get(), &MediaFacade::virtualDisplayChecked);
        media->checkVirtualDisplay();
        if (!checked.wait(5000))
            return false;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        test::TestProgram::instance().provideTo(&engine);
        engine.loadData(kHost);
        // A QML error shows up here as an empty list of root objects, since loadData() itself
        // returns nothing.
        if (engine.rootObjects().size() != 1)
            return false;
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        window->setProperty("controller", QVariant::fromValue<QObject *>(&controller));
        window->setProperty("sources", QVariant::fromValue<QObject *>(&sources));
        window->setProperty("extension", QVariant::fromValue<QObject *>(flow.get()));
        // The first argument of the first virtualDisplayChecked signal is the support answer.
        window->setProperty("supported", checked.first().first().toBool());
        QMetaObject::invokeMethod(window, "openDialog");
        dialog = window->property("dialog").value<QObject *>();
        state = dialog ? dialog->property("dialogState").value<QObject *>() : nullptr;
        // Waiting for the tab button means a test can click it as soon as open() has returned
        // true.
        return state && test::waitFor([&] { return shown("v3_qa_select_screen_extension"); });
    }

    QQuickItem *shown(const QString &name) const { return test::findShown(window, name); }

    // Clicks the middle of the item: one of 100x40 whose corner is at (20, 10) in the scene is
    // clicked at (70, 30). A missing item fails the test but ends just this helper, so the
    // caller's next lines still run.
    void click(const QString &name)
    {
        QQuickItem *item = shown(name);
        ASSERT_TRUE(item) << name.toStdString();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
};

} // namespace

// Under Xvfb, whose screen cannot grow, this platform's plug-in answers "not
// supported".
TEST(ExtensionTab, WithThisPlatformsPluginOnAScreenThatCannotGrowItCannotBeEntered)
{
    // Made before the rig, whose constructor already initializes the plug-in, so that messages
    // from that step are captured too.
    test::LogCapture log;
    TabRig rig([](test::FakeScreenLayout *) { return createVirtualDisplayPlugin(); });
    ASSERT_TRUE(rig.open());
    EXPECT_FALSE(rig.dialog->property("virtualDisplaySupported").toBool());
    QQuickItem *label = test::findShownBelow(rig.shown("v3_qa_select_screen_extension"), QStringLiteral("tabLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("color").value<QColor>(), QColor("#B2B2B2"));
    rig.click("v3_qa_select_screen_extension");
    // No change is expected, so there is no condition to wait for; the pause gives a wrong tab
    // switch time to show.
    QTest::qWait(50);
    EXPECT_EQ(rig.state->property("currentTab").toInt(), 0);
    EXPECT_FALSE(rig.shown("screenExtensionPanel"));
    // Why: the log says why there is no virtual display.
    EXPECT_FALSE(log.linesStartingWith("Virtual display: not supported, the screen cannot grow").isEmpty());
}

namespace {

// The edit runs on the script before VirtualDisplay receives the plug-in, so it also covers the
// answer to initialize. Without an edit the script's defaults hold: supported, and started with a
// new screen.
std::unique_ptr<TabRig> scriptedRig(const std::function<void(test::ScriptedVirtualDisplayPlugin::Script &)> &edit = {})
{
    return std::make_unique<TabRig>([edit](test::FakeScreenLayout *layout) {
        auto plugin = std::make_unique<test::ScriptedVirtualDisplayPlugin>(layout);
        if (edit)
            edit(plugin->script);
        return plugin;
    });
}

} // namespace

TEST(ExtensionTab, SharesTheNewVirtualScreen)
{
    auto rig = scriptedRig();
    ASSERT_TRUE(rig->open());
    EXPECT_TRUE(rig->dialog->property("virtualDisplaySupported").toBool());
    rig->click("v3_qa_select_screen_extension");
    ASSERT_TRUE(test::waitFor([&] { return rig->shown("screenExtensionPanel"); }));
    EXPECT_EQ(rig->state->property("currentTab").toInt(), 2);
    EXPECT_TRUE(rig->state->property("shareEnabled").toBool());
    EXPECT_TRUE(rig->shown("audioRow"));

    for (const QSize size : {QSize(640, 480), QSize(1024, 768)}) {
        for (const int scale : {1, 2}) {
            rig->window->resize(size);
            QMetaObject::invokeMethod(rig->window, "setTextScale", Q_ARG(QVariant, scale));
            // Lets the new size and text scale reach the layout and a drawn frame before the
            // picture is taken.
            QTest::qWait(300);
            test::saveScreenshot(rig->window, QStringLiteral("source_dialog_extension_%1x%2_text%3")
                                                  .arg(size.width())
                                                  .arg(size.height())
                                                  .arg(scale));
        }
    }
    QMetaObject::invokeMethod(rig->window, "setTextScale", Q_ARG(QVariant, 1));
    rig->window->resize(640, 480);
    QTest::qWait(100);

    rig->click("v3_qa_select_screen_share");
    // The choice comes late, because the started event goes through a timer and the screen needs
    // further listings to appear.
    ASSERT_TRUE(test::waitFor([&] { return !rig->controller.choices.isEmpty(); }));
    const ScreenSourceChoice choice = rig->controller.choices.first();
    // "7" is the id of the script's new screen; the layout's first screen has "0".
    EXPECT_EQ(choice.source.id, "7");
    EXPECT_TRUE(choice.useScreenExtension);
    EXPECT_EQ(rig->window->property("tracked").toStringList(), QStringList{"extension"});
}

TEST(ExtensionTab, AStartThatBringsNoScreenKeepsTheDialogOpen)
{
    // The start is answered with false and no started event follows, so the layout never gets a
    // screen to add. startError stays empty, so the reply carries no reason and the toast falls
    // back to the general text checked below.
    auto rig = scriptedRig([](auto &script) {
        script.startAnswer = false;
        script.startedAfterMs = -1;
    });
    ASSERT_TRUE(rig->open());
    // The toast centre belongs to the test program's shared instance, so the spy is made just
    // before the clicks and counts toasts from there on.
    QSignalSpy toasts(&test::TestProgram::instance().composition->toasts(), &ToastCenter::toastRequested);
    rig->click("v3_qa_select_screen_extension");
    ASSERT_TRUE(test::waitFor([&] { return rig->shown("screenExtensionPanel"); }));
    rig->click("v3_qa_select_screen_share");
    ASSERT_TRUE(test::waitFor([&] { return !rig->flow->running() && !rig->state->property("busy").toBool(); }));
    // Gives a late choice or a closing dialog time to show before the checks that neither
    // happened.
    QTest::qWait(50);
    EXPECT_TRUE(rig->controller.choices.isEmpty());
    EXPECT_TRUE(rig->dialog->property("opened").toBool());
    EXPECT_TRUE(rig->state->property("shareEnabled").toBool()); // it can be tried again
    EXPECT_EQ(rig->layout.screens.size(), 1);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][1].toString(), "Unknown error.");
}

#include "extension_tab_test.moc"
