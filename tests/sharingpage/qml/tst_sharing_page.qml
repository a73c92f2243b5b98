import QtQuick
import QtTest
import Quorvel

Item {
    id: root
    width: 640
    height: 480

    Component {
        id: fakeControllerComponent
        // Does what the controller does: the stop ends the presentation or
        // goes back to the moderator's wait page, pause and resume drive the
        // sharing time.
        QtObject {
            property var calls: []
            property var pauses: []
            property bool moderatorMode: false
            property var views
            property var time
            function stopByUser() {
                calls.push("stopPresent")
                if (moderatorMode)
                    views.toModeratorWait()
                else
                    calls.push("presentEnd")
            }
            function pausePresent(resumeRect, stopRect) {
                calls.push("pausePresent")
                pauses.push([resumeRect, stopRect])
                time.sharingActive = false
            }
            function resumePresent() {
                calls.push("resumePresent")
                time.sharingActive = true
            }
        }
    }

    Component {
        id: fakeViewStateComponent
        QtObject {
            property var controller
            function toModeratorWait() { controller.calls.push("toModeratorWait") }
        }
    }

    Component {
        id: fakeTimeComponent
        QtObject {
            property int sharingHours: 0
            property int sharingMinutes: 0
            property int sharingSeconds: 0
            property bool sharingActive: true
        }
    }

    Component {
        id: fakeTrackerComponent
        QtObject {
            property var events: []
            function track(name, category, properties, target) {
                events.push(name + "/" + category + (target === undefined ? "" : "/" + target))
            }
        }
    }

    Component {
        id: fakeMediaComponent
        QtObject {
            property bool isScreenSource: true
            property string webrtcReconnectState: "idle"
            property bool overlay: false
            property bool touchbackEnabled: true
            property var touchbackSets: []
            signal webrtcReconnect(string state)
            function setTouchbackEnabled(on) {
                touchbackSets.push(on)
                touchbackEnabled = on
            }
            property QtObject stats: QtObject {
                property bool hasSample: false
                property var latest: ({})
                signal changed()
            }
            function debugOverlayOn() { return overlay }
            function screenGeometry(index) { return Qt.rect(0, 0, 0, 0) }
            // Also the page's windows: the open secondary windows' ids, and
            // the annotation openings asked for (by monitor index).
            property var windowIds: []
            property var annotationOpens: []
            signal annotationWindow(string code)
            function subWindowIds() { return windowIds }
            function openAnnotationWindow(monitor) { annotationOpens.push(monitor) }
            function deliver(sample) {
                stats.latest = sample
                stats.hasSample = true
                stats.changed()
            }
        }
    }

    Component {
        id: fakeToastsComponent
        QtObject {
            property var shown: []
            function showToastOnce(key, text) { shown.push([key, text]); return true }
        }
    }

    Component {
        id: pageComponent
        SharingPage {
            anchors.fill: parent
        }
    }

    QtObject {
        id: screenSelection
        property int screenIndex: -1
        property string sourceType: "screen"
    }

    TestCase {
        name: "SharingPage"
        when: windowShown

        property var pc
        property var views
        property var time
        property var tracker
        property var media
        property var toasts
        property var page

        function makePage(properties) {
            pc = createTemporaryObject(fakeControllerComponent, root)
            views = createTemporaryObject(fakeViewStateComponent, root, { controller: pc })
            time = createTemporaryObject(fakeTimeComponent, root)
            pc.views = views
            pc.time = time
            tracker = createTemporaryObject(fakeTrackerComponent, root)
            media = createTemporaryObject(fakeMediaComponent, root, properties || {})
            toasts = createTemporaryObject(fakeToastsComponent, root)
            page = createTemporaryObject(pageComponent, root, {
                presentController: pc, sharingTime: time,
                eventTracker: tracker, media: media, windows: media, toasts: toasts,
                screenSelection: screenSelection,
            })
            verify(page)
            waitForRendering(page)
        }

        function init() { makePage() }

        // The page goes before the fakes it uses.
        function cleanup() {
            if (page)
                page.destroy()
            wait(0)
        }

        function button(name) {
            const found = findChild(page, name)
            verify(found, name)
            return found
        }

        function test_timer_text_data() {
            return [
                { tag: "seven seconds", h: 0, m: 0, s: 7, text: "00:00:07" },
                { tag: "each part padded", h: 1, m: 2, s: 3, text: "01:02:03" },
                { tag: "two digits kept", h: 12, m: 34, s: 56, text: "12:34:56" },
                { tag: "hours past two digits", h: 100, m: 0, s: 0, text: "100:00:00" },
            ]
        }

        function test_timer_text(data) {
            time.sharingHours = data.h
            time.sharingMinutes = data.m
            time.sharingSeconds = data.s
            compare(page.timerText.text, data.text)
            compare(findChild(page, "sharingHours").text + ":" + findChild(page, "sharingMinutes").text
                    + ":" + findChild(page, "sharingSeconds").text, data.text)
        }

        function test_pause_and_resume_data() {
            return [ { tag: "plain", moderatorMode: false }, { tag: "moderator", moderatorMode: true } ]
        }

        // Pause hands both buttons' screen rectangles over and stops the
        // clock; resume starts it again. Neither leaves the page.
        function test_pause_and_resume(data) {
            page.moderatorMode = data.moderatorMode
            const pauseOff = button("v3_qa_sharing_pause_off")
            compare(pauseOff.semanticLabel, Texts.v3_lbl_sharing_pause_off)
            mouseClick(pauseOff)
            compare(time.sharingActive, false)
            compare(pc.calls, ["pausePresent"])
            const rects = pc.pauses[0]
            compare([rects[0].width, rects[0].height], [56, 56])
            compare([rects[1].width, rects[1].height], [28, 28])
            // The stop icon sits at the centre of its circle, 16 right of the pause circle.
            compare(rects[1].x - rects[0].x, 56 + 16 + 14)
            compare(rects[1].y - rects[0].y, 14)
            verify(!findChild(page, "v3_qa_sharing_pause_off"))

            const pauseOn = button("v3_qa_sharing_pause_on")
            compare(pauseOn.semanticLabel, Texts.v3_lbl_sharing_pause_on)
            mouseClick(pauseOn)
            compare(time.sharingActive, true)
            compare(pc.calls, ["pausePresent", "resumePresent"])
            compare(tracker.events, ["click_pause/session", "click_resume/session"])
            verify(button("v3_qa_sharing_pause_off"))
        }

        function test_stop_data() {
            return [
                { tag: "plain", moderatorMode: false, calls: ["stopPresent", "presentEnd"] },
                { tag: "moderator", moderatorMode: true, calls: ["stopPresent", "toModeratorWait"] },
            ]
        }

        function test_stop(data) {
            page.moderatorMode = data.moderatorMode
            pc.moderatorMode = data.moderatorMode
            const stop = button("v3_qa_sharing_stop")
            compare(stop.semanticLabel, Texts.v3_lbl_sharing_stop)
            mouseClick(stop)
            compare(pc.calls, data.calls)
            compare(tracker.events, ["click_stop/session"])
        }

        // Only the icon is the tap target: a click on the circle's rim does nothing.
        function test_circle_rim_is_not_a_target() {
            const stop = button("v3_qa_sharing_stop")
            mouseClick(stop, AppStyle.focusRingWidth + 4, stop.height / 2)
            compare(pc.calls, [])
        }

        // Shown only while a whole screen is shared; a tap reports the state
        // it leaves and sets the session's touchback.
        function test_touchback_switch_data() {
            return [
                { tag: "screen", screen: true, shown: true },
                { tag: "window", screen: false, shown: false },
            ]
        }

        function test_touchback_switch(data) {
            makePage({ isScreenSource: data.screen })
            compare(page.touchbackSwitch.visible, data.shown)
            if (!data.shown)
                return
            const toggle = button("v3_touch_back_button")
            compare(toggle.semanticLabel, Texts.v3_lbl_touch_back_on)
            verify(findChild(page, "v3_touch_back_image").source.toString().endsWith("v3_ic_switch_on.svg"))
            mouseClick(findChild(page, "v3_touch_back_switch"))
            compare(media.touchbackSets, [false])
            compare(toggle.semanticLabel, Texts.v3_lbl_touch_back_off)
            verify(findChild(page, "v3_touch_back_image").source.toString().endsWith("v3_ic_switch_off.svg"))
            mouseClick(findChild(page, "v3_touch_back_switch"))
            compare(media.touchbackSets, [false, true])
            compare(tracker.events, ["click_touchback/session/on", "click_touchback/session/off"])
            // The session's own change (a new session) shows at once.
            media.touchbackEnabled = false
            compare(toggle.semanticLabel, Texts.v3_lbl_touch_back_off)
        }

        // Without a session the switch starts off.
        function test_touchback_switch_without_session() {
            makePage({ touchbackEnabled: false })
            compare(page.touchbackSwitch.switchedOn, false)
        }

        function test_keyboard_pause_and_stop() {
            verify(button("v3_qa_sharing_pause_off").activeFocus)
            keyClick(Qt.Key_Space)
            compare(pc.calls, ["pausePresent"])
            verify(button("v3_qa_sharing_pause_on").activeFocus, "focus stays on the pause button")
            keyClick(Qt.Key_Tab)
            verify(button("v3_qa_sharing_stop").activeFocus)
            keyClick(Qt.Key_Return)
            compare(pc.calls, ["pausePresent", "stopPresent", "presentEnd"])
        }

        function sample(fields) {
            const base = {
                frameWidth: 1920, frameHeight: 1080, framesPerSecond: 29.6, targetBitrate: 2500000.4,
                contentType: "screenshare", qualityLimitationReason: "none", pliCount: 3,
                packetSendDelayAvgMs: 1.234, encoderImplementation: "x264", encodeTimeAvgMs: 4.5,
            }
            for (const key in fields) {
                if (fields[key] === undefined)
                    delete base[key]
                else
                    base[key] = fields[key]
            }
            return base
        }

        function test_overlay_text_data() {
            const text = (res, fps, bitrate, pli, delay, encodeTime) =>
                "Res " + res + " FPS: " + fps + "\nTargetBitrate: " + bitrate
                + "\nContentType: screenshare\nQualityLimitationReason: none\npliCount: " + pli
                + "\nPacketSendDelay: " + delay + " ms\nEncoder: x264\nEncodeTime: " + encodeTime + "\n"
            return [
                { tag: "nearest value", fields: {},
                  text: text("1920x1080", "30", "2500000", "3", "1.23", "4.50") },
                { tag: "absent fields print null",
                  fields: { frameWidth: undefined, framesPerSecond: undefined, pliCount: undefined,
                            encodeTimeAvgMs: undefined },
                  text: text("nullx1080", "null", "2500000", "null", "1.23", "null") },
                { tag: "not a number", fields: { framesPerSecond: NaN, packetSendDelayAvgMs: NaN },
                  text: text("1920x1080", "NaN", "2500000", "3", "NaN", "4.50") },
                { tag: "exact halves round away from zero",
                  fields: { framesPerSecond: 2.5, packetSendDelayAvgMs: 0.125, targetBitrate: 0.5 },
                  text: text("1920x1080", "3", "1", "3", "0.13", "4.50") },
                { tag: "just below a half rounds down",
                  fields: { framesPerSecond: 29.49, packetSendDelayAvgMs: 1.005, encodeTimeAvgMs: 0 },
                  text: text("1920x1080", "29", "2500000", "3", "1.00", "0.00") },
            ]
        }

        function test_overlay_text(data) {
            media.overlay = true
            media.deliver(sample(data.fields))
            compare(page.statsText, data.text)
            compare(page.statsText.split("\n").length, 9, "eight lines and a final break")
            verify(page.statsOverlay.visible)
            compare(page.statsOverlay.x, 30)
            compare(page.statsOverlay.y, 30)
        }

        function test_overlay_cleared_when_switched_off() {
            media.overlay = true
            media.deliver(sample({}))
            verify(page.statsText !== "")
            media.deliver(sample({ framesPerSecond: 10 }))
            verify(page.statsText.indexOf("FPS: 10\n") > 0, "replaced at each sample")
            media.overlay = false
            media.deliver(sample({}))
            compare(page.statsText, "")
            verify(!page.statsOverlay.visible)
        }

        function test_reconnect_toasts_data() {
            return [
                { tag: "reconnecting", state: "reconnecting", text: Texts.main_webrtc_reconnecting_toast },
                { tag: "success", state: "success", text: Texts.main_webrtc_reconnect_success_toast },
                { tag: "fail", state: "fail", text: Texts.main_webrtc_reconnect_fail_toast },
            ]
        }

        // Each reported outcome is one toast; the page resets nothing.
        function test_reconnect_toasts(data) {
            media.webrtcReconnect(data.state)
            compare(toasts.shown, [[data.state, data.text]])
            compare(media.webrtcReconnectState, "idle")
        }

        // With the program's own objects: the names the page reads exist.
        function test_program_objects() {
            const real = createTemporaryObject(pageComponent, root)
            verify(real)
            compare(real.timerText.text, "00:00:00")
            compare(real.sharingActive, SharingTime.sharingActive)
            compare(Media.webrtcReconnectState, "idle")
            verify(Media.stats)
            verify(!Media.stats.hasSample)
            real.onStatsSample({})
            compare(real.statsText, "", "the debug switch is off")
        }

        // The annotation button: only while a whole screen is shared; its
        // icon says whether a window was open at the start; a tap opens the
        // window on the shared monitor 100 ms later, and the opening is
        // tracked once it has happened.
        function test_annotation_button_data() {
            return [
                { tag: "screen", sourceType: "screen", ids: [], shown: true, icon: "v3_ic_sharing_pen.svg" },
                { tag: "screen, window open", sourceType: "screen", ids: [3], shown: true,
                  icon: "v3_ic_annotation_expand.svg" },
                { tag: "window", sourceType: "window", ids: [], shown: false },
            ]
        }

        function test_annotation_button(data) {
            page.destroy()
            wait(0)
            screenSelection.sourceType = data.sourceType
            screenSelection.screenIndex = 1
            makePage({ windowIds: data.ids })
            screenSelection.sourceType = "screen"
            const annotation = page.annotationButton
            compare(annotation.visible, data.shown)
            if (!data.shown)
                return
            compare(annotation.automationId, "v3_qa_enable_sharing_annotation")
            compare(annotation.semanticLabel, Texts.v3_lbl_sharing_stop)
            tryVerify(() => String(annotation.iconSource).endsWith(data.icon))
            annotation.tapped()
            compare(media.annotationOpens, [], "not before 100 ms")
            tryCompare(media.annotationOpens, "length", 1)
            compare(media.annotationOpens[0], 1)
            compare(tracker.events, [])
            media.annotationWindow("failed")
            compare(tracker.events, [])
            media.annotationWindow(data.ids.length > 0 ? "shown" : "opened")
            compare(tracker.events, ["click_annotation/annotation"])
        }

        function test_reconnect_state_at_start_is_shown() {
            page.destroy()
            wait(0)
            makePage({ webrtcReconnectState: "reconnecting" })
            compare(toasts.shown, [["reconnecting", Texts.main_webrtc_reconnecting_toast]])
        }
    }
}
