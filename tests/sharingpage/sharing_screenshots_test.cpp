// Screenshots of the sharing page at 640x480 and 1024x768 and text scale 1
// and 2 (a whole screen shared: with the annotation button): running, paused
// with the statistics overlay, and with touchback off;
// written to the build's artifact folder for people to look at.
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "screenshots.h"
#include "test_program.h"
#include "test_support.h"

namespace quorvel {
namespace {

const char *const kScene = R"(
import QtQuick
import Quorvel

Window {
    width: 640
    height: 480
    visible: true

    function setTextScale(scale) { AppStyle.textScale = scale }

    QtObject {
        id: time
        property int sharingHours: 0
        property int sharingMinutes: 12
        property int sharingSeconds: 7
        property bool sharingActive: true
    }
    QtObject {
        id: media
        property bool isScreenSource: true
        property bool touchbackEnabled: true
        property string webrtcReconnectState: "idle"
        property var stats: null
        function debugOverlayOn() { return true }
        function resetWebrtcReconnectState() {}
        function setTouchbackEnabled(on) { touchbackEnabled = on }
        function subWindowIds() { return [] }
        signal annotationWindow(string code)
    }
    QtObject {
        id: wholeScreen
        property string sourceType: "screen"
        property int screenIndex: 0
    }
    SharingPage {
        objectName: "page"
        anchors.fill: parent
        sharingTime: time
        media: media
        windows: media
        screenSelection: wholeScreen
        presentController: null
        eventTracker: null
    }
}
)";

TEST(SharingPageScreenshots, AtTextScaleOneAndTwo)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The scene imports the program's own QML module, so the engine gets the program's objects
    // before the component is created.
    test::TestProgram::instance().provideTo(&engine);
    QQmlComponent component(&engine);
    // The scene comes from the string. The URL names no file that has to exist; it is the base for
    // relative paths and appears in error messages.
    component.setData(kScene, QUrl::fromLocalFile(QStringLiteral(QUORVEL_BINARY_DIR "/sharing_screenshots.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    QObject *page = root->findChild<QObject *>(QStringLiteral("page"));
    QObject *time = page ? page->property("sharingTime").value<QObject *>() : nullptr;
    ASSERT_TRUE(page && time);

    const auto shoot = [&](const QString &name) {
        QTest::qWait(100);
        test::saveScreenshot(window, name);
    };
    // The statistics come from a fixed map, as the scene's stats property is null, so the overlay
    // shows the same numbers on each run.
    const QVariantMap sample{{QStringLiteral("frameWidth"), 1920},
                             {QStringLiteral("frameHeight"), 1080},
                             {QStringLiteral("framesPerSecond"), 29.6},
                             {QStringLiteral("targetBitrate"), 4500000.0},
                             {QStringLiteral("contentType"), QStringLiteral("screenshare")},
                             {QStringLiteral("qualityLimitationReason"), QStringLiteral("none")},
                             {QStringLiteral("pliCount"), 2},
                             {QStringLiteral("packetSendDelayAvgMs"), 1.234},
                             {QStringLiteral("encoderImplementation"), QStringLiteral("x264")},
                             {QStringLiteral("encodeTimeAvgMs"), 3.5}};

    // Two sizes by two scales make four layouts, with three pictures each: twelve files, named for
    // instance sharing_page_640x480_scale1.
    for (const QSize size : {QSize(640, 480), QSize(1024, 768)})
    for (const qreal scale : {1.0, 2.0}) {
        window->resize(size);
        const QString suffix = QStringLiteral("_%1x%2_scale%3").arg(size.width()).arg(size.height()).arg(int(scale));
        // The parameter of an untyped QML function is a QVariant, so the argument has to be passed
        // as one for the call to be found.
        QMetaObject::invokeMethod(root.get(), "setTextScale", Q_ARG(QVariant, scale));
        // The round before ended paused and with the overlay on; both are reset so that the first
        // picture shows the running page.
        time->setProperty("sharingActive", true);
        page->setProperty("debugOverlayOn", false);
        shoot(QStringLiteral("sharing_page") + suffix);
        time->setProperty("sharingActive", false);
        // Calls the page's sample handler directly, in place of a statistics object that would
        // send the sample.
        QMetaObject::invokeMethod(page, "onStatsSample", Q_ARG(QVariant, sample));
        shoot(QStringLiteral("sharing_page_paused_overlay") + suffix);
        // The touchback switch off.
        page->property("media").value<QObject *>()->setProperty("touchbackEnabled", false);
        shoot(QStringLiteral("sharing_page_touchback_off") + suffix);
        // The same scene serves all rounds, so touchback goes back on before the next layout is
        // shot.
        page->property("media").value<QObject *>()->setProperty("touchbackEnabled", true);
    }
}

} // namespace
} // namespace quorvel
