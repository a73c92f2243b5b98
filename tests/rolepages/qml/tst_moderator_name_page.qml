import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtTest
import Quorvel

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: fakeControllerComponent
        QtObject {
            property string joinIntent: "present"
            property string reconnectState: "idle"
            property bool decoded: true
            property var names: []
            property var calls: []
            signal changed()
            function hasDecodedDisplayCode() { return decoded }
            function setName(name) { names.push(name) }
            function presentEnd(fullReset) { calls.push("presentEnd(" + fullReset + ")") }
            function clearConnectError() { calls.push("clearConnectError") }
        }
    }

    Component {
        id: fakeViewsComponent
        QtObject {
            property string viewStateName: "moderatorName"
            property var calls: []
            function toIdle() { calls.push("idle") }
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
        ModeratorNamePage {
            anchors.fill: parent
            focus: true
        }
    }

    TestCase {
        name: "ModeratorNamePage"
        when: windowShown

        property var pc
        property var views
        property var toasts
        property var page

        function init() {
            pc = createTemporaryObject(fakeControllerComponent, root)
            views = createTemporaryObject(fakeViewsComponent, root)
            toasts = createTemporaryObject(fakeToastsComponent, root)
            page = makePage()
        }

        function makePage() {
            const made = createTemporaryObject(pageComponent, root, {
                presentController: pc, viewStateNotifier: views, toastCenter: toasts,
            })
            verify(made)
            made.forceActiveFocus()
            return made
        }

        function cleanup() {
            if (page)
                page.destroy()
            wait(0)
        }

        function field() { return page.form.nameField }
        function button() { return page.form.actionButton }

        function type(keys) {
            for (const k of keys)
                keyClick(k)
        }

        function notes() {
            return Array.from(page.form.noteLayer.children).filter(c => c.objectName === "fieldRequiredNote")
        }

        function test_name_filter_data() {
            return [
                { tag: "a space into the empty field", keys: " ", text: "", enabled: false, caret: 0 },
                { tag: "leading spaces cannot be typed", keys: "  ab", text: "ab", enabled: true, caret: 2 },
                { tag: "inner and trailing spaces stay", keys: "a b  ", text: "a b  ", enabled: true, caret: 5 },
                { tag: "the 21st character is refused", keys: "abcdefghijklmnopqrstu", text: "abcdefghijklmnopqrst",
                  enabled: true, caret: 20 },
            ]
        }

        function test_name_filter(data) {
            verify(field().field.activeFocus)
            verify(!button().buttonEnabled)
            type(data.keys)
            compare(field().text, data.text)
            compare(field().field.cursorPosition, data.caret)
            compare(button().buttonEnabled, data.enabled)
            verify(findChild(page, "nameLimitNote").visible)
        }

        function test_deleting_the_name_disables_the_button() {
            type("ab")
            verify(button().buttonEnabled)
            keyClick(Qt.Key_Backspace)
            verify(button().buttonEnabled)
            keyClick(Qt.Key_Backspace)
            verify(!button().buttonEnabled)
            // Blank again after a deletion: "a " minus "a" leaves " ", which is removed.
            type("a ")
            keyClick(Qt.Key_Home)
            keyClick(Qt.Key_Delete)
            compare(field().text, "")
            verify(!button().buttonEnabled)
        }

        function test_texts_follow_the_join_intent_data() {
            return [
                { tag: "present", intent: "present", title: Texts.v3_main_moderator_app_title,
                  subtitle: Texts.v3_main_moderator_app_subtitle, action: Texts.v3_main_moderator_action,
                  label: Texts.v3_lbl_main_moderator_action, id: "v3_qa_main_moderator_action",
                  icon: "v3_ic_select_share.svg" },
                { tag: "remoteScreen", intent: "remoteScreen", title: Texts.v3_main_receive_app_title,
                  subtitle: Texts.v3_main_receive_app_subtitle, action: Texts.v3_main_receive_app_action,
                  label: Texts.v3_lbl_main_receive_app_action, id: "v3_qa_main_receive_app_action",
                  icon: "v3_ic_select_receive.svg" },
            ]
        }

        function test_texts_follow_the_join_intent(data) {
            pc.joinIntent = data.intent
            compare(findChild(page, "nameStepTitle").text, data.title)
            compare(findChild(page, "nameStepSubtitle").text, data.subtitle)
            compare(button().text, data.action)
            compare(button().semanticLabel, data.label)
            compare(button().objectName, data.id)
            verify(String(findChild(page, "nameStepIcon").source).endsWith(data.icon))
            compare(field().objectName, "v3_qa_main_moderator_input_hint")
            compare(field().hintText, Texts.v3_main_moderator_input_hint)
        }

        function test_submit_guards_data() {
            return [
                { tag: "sent as typed", view: "moderatorName", decoded: true, reconnect: "success",
                  names: ["Ann  "], toast: null },
                { tag: "not on the name step", view: "moderatorWait", decoded: true, reconnect: "idle",
                  names: [], toast: null },
                { tag: "no connection made", view: "moderatorName", decoded: false, reconnect: "idle",
                  names: [], toast: null },
                { tag: "reconnecting", view: "moderatorName", decoded: true, reconnect: "reconnecting",
                  names: [], toast: ["reconnecting", Texts.main_feature_reconnecting_toast] },
                { tag: "reconnect failed", view: "moderatorName", decoded: true, reconnect: "fail",
                  names: [], toast: ["fail", Texts.main_feature_reconnect_fail_toast] },
            ]
        }

        function test_submit_guards(data) {
            views.viewStateName = data.view
            pc.decoded = data.decoded
            pc.reconnectState = data.reconnect
            type("Ann  ")
            mouseClick(button())
            compare(pc.names, data.names)
            compare(toasts.shown, data.toast ? [data.toast] : [])
            compare(notes().length, 0)
            if (data.names.length === 0) {
                // The page stays: the typed name is kept and the button takes presses again.
                compare(field().text, "Ann  ")
                verify(!button().busy)
                verify(button().buttonEnabled)
            }
        }

        function test_enter_submits_only_with_a_name() {
            keyClick(Qt.Key_Return)
            compare(pc.names, [])
            type("Bo")
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            compare(pc.names, ["Bo", "Bo"])
            verify(!button().busy) // Enter does not go through the button
        }

        function test_blank_name_at_submit_shows_field_required() {
            page.form.fieldRequiredMs = 200
            // A blank name can only get there programmatically.
            field().text = "   "
            page.form.submit()
            page.form.submit()
            compare(pc.names, [])
            const shown = notes()
            compare(shown.length, 2)
            const note = shown[0]
            compare(note.width, 300)
            compare(note.text, Texts.moderator_fill_out)
            const fieldCentre = field().mapToItem(page.form.noteLayer, field().width / 2, field().height / 2)
            fuzzyCompare(note.x + note.width / 2, fieldCentre.x, 0.5)
            fuzzyCompare(note.y + note.height / 2, fieldCentre.y, 0.5)
            tryVerify(() => notes().length === 0, 2000)
        }

        function test_field_required_outlives_the_page() {
            page.form.fieldRequiredMs = 200
            field().text = " "
            page.form.submit()
            const overlay = page.form.noteLayer
            const count = () => Array.from(overlay.children).filter(c => c.objectName === "fieldRequiredNote").length
            compare(count(), 1)
            page.destroy()
            wait(0)
            compare(count(), 1)
            tryVerify(() => count() === 0, 2000)
        }

        function test_back_ends_the_connection() {
            compare(page.backButton.objectName, "v3_qa_moderator_back")
            compare(page.backButton.semanticLabel, Texts.v3_lbl_moderator_back)
            mouseClick(page.backButton)
            compare(pc.calls, ["presentEnd(true)"])
            compare(views.calls, ["idle"])
        }

        function test_keyboard_order() {
            verify(field().field.activeFocus)
            type("Cy")
            keyClick(Qt.Key_Tab)
            verify(button().ringVisible)
            keyClick(Qt.Key_Tab)
            verify(page.backButton.ringVisible)
            keyClick(Qt.Key_Return)
            compare(views.calls, ["idle"])
        }
    }
}
