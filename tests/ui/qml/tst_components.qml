import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Quorvel

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: formComponent
        Column {
            property alias first: first
            property alias action: action
            property alias field: field
            spacing: 8

            FocusRingButton {
                id: first
                automationId: "v3_qa_first"
                semanticLabel: "First"
                Button { anchors.fill: parent; implicitWidth: 120; implicitHeight: 40; focusPolicy: Qt.StrongFocus; focus: true }
            }
            ActionButton {
                id: action
                automationId: "v3_qa_action"
                semanticLabel: "Act"
                text: "Act"
            }
            AppTextField {
                id: field
                width: 300
                automationId: "v3_qa_field"
                maximumLength: 4
            }
        }
    }

    Component {
        id: eulaViewComponent
        FocusScope {
            property alias view: view
            property int passedOn: 0
            width: 300
            height: 200
            Keys.onPressed: passedOn++

            EulaTextView {
                id: view
                anchors.fill: parent
                focus: true
                Rectangle { width: 300; height: 1000; color: "white" }
            }
        }
    }

    TestCase {
        name: "Components"
        when: windowShown

        function test_tab_moves_the_ring_without_moving_anything() {
            const form = createTemporaryObject(formComponent, root)
            form.action.setEnabled(true)
            form.first.forceActiveFocus()
            verify(form.first.ringVisible)
            const actionY = form.action.y
            const fieldY = form.field.y
            keyClick(Qt.Key_Tab)
            verify(!form.first.ringVisible)
            verify(form.action.ringVisible)
            keyClick(Qt.Key_Tab)
            verify(!form.action.ringVisible)
            verify(form.field.field.activeFocus)
            compare(form.action.y, actionY)
            compare(form.field.y, fieldY)
            compare(form.first.objectName, "v3_qa_first")
            compare(form.first.Accessible.name, "First")
        }

        function test_action_button_reports_one_press_and_is_inert_while_disabled() {
            const form = createTemporaryObject(formComponent, root)
            const spy = createTemporaryObject(signalSpyComponent, root, { target: form.action, signalName: "pressed" })
            mouseClick(form.action)
            compare(spy.count, 0)       // starts disabled
            form.action.setEnabled(true)
            mouseClick(form.action)
            mouseClick(form.action)
            compare(spy.count, 1)       // busy after the first press
            verify(form.action.busy)
            verify(findChild(form.action, "busySpinner").visible)
            form.action.setBusy(false)
            form.action.button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(spy.count, 2)
        }

        function test_text_field_limit_and_error_row() {
            const form = createTemporaryObject(formComponent, root)
            form.field.field.forceActiveFocus()
            keyClick(Qt.Key_1); keyClick(Qt.Key_2); keyClick(Qt.Key_3); keyClick(Qt.Key_4); keyClick(Qt.Key_5)
            compare(form.field.text, "1234")
            const border = findChild(form.field, "fieldBorder")
            const errorRow = findChild(form.field, "errorRow")
            verify(!errorRow.visible)
            form.field.setErrorText("Wrong code")
            verify(errorRow.visible)
            verify(Qt.colorEqual(border.border.color, AppStyle.error))
            form.field.setErrorText("")
            verify(!errorRow.visible)
            verify(!Qt.colorEqual(border.border.color, AppStyle.error))
        }

        function test_eula_view_arrow_keys_scroll_and_pass_on_at_the_ends() {
            const holder = createTemporaryObject(eulaViewComponent, root)
            const view = holder.view
            const ring = findChild(view, "focusRing")
            compare(ring.border.color, Qt.color("transparent"))
            view.forceActiveFocus()
            compare(ring.border.color, AppStyle.focusRing)
            keyClick(Qt.Key_Up)                 // at the top: passed on
            compare(holder.passedOn, 1)
            keyClick(Qt.Key_Down)               // press and release each scroll 100
            compare(holder.passedOn, 1)
            tryCompare(view.flickable, "contentY", 200)
            view.flickable.contentY = view.maxOffset
            keyClick(Qt.Key_Down)               // at the bottom: passed on
            compare(holder.passedOn, 2)
            keyPress(Qt.Key_Up)
            compare(holder.passedOn, 2)
            tryCompare(view.flickable, "contentY", view.maxOffset - 100)
            keyRelease(Qt.Key_Up)
        }

        function test_text_scale_applies_to_app_text() {
            const text = createTemporaryObject(textComponent, root)
            compare(text.font.pixelSize, 14)
            AppStyle.textScale = 2
            compare(text.font.pixelSize, 28)
            AppStyle.textScale = 1.5
            compare(text.font.pixelSize, 21)
            AppStyle.textScale = 1
        }
    }

    Component { id: signalSpyComponent; SignalSpy {} }
    Component { id: textComponent; AppText { text: "Scaled"; pixelSize: 14 } }

    Component {
        id: paletteComponent
        ColorPalette {}
    }

    TestCase {
        name: "ColorPalette"
        when: windowShown

        // Without a width limit the five dots stand in one run, each at a
        // real place; a narrow column stacks them.
        function test_runs_data() {
            return [
                { tag: "unlimited", props: {}, runs: 1 },
                { tag: "one dot wide", props: { maxWidth: 24 }, runs: 5 },
                { tag: "two dots wide", props: { maxWidth: 73 }, runs: 3 },
            ]
        }
        function test_runs(data) {
            const palette = createTemporaryObject(paletteComponent, root, data.props)
            verify(palette)
            compare(palette.runs, data.runs)
            for (let i = 0; i < palette.children.length; ++i) {
                const dot = palette.children[i]
                if (!dot.hasOwnProperty("dotSize"))
                    continue
                verify(isFinite(dot.x) && isFinite(dot.y), dot.objectName)
                verify(dot.x + dot.width <= palette.implicitWidth + 0.5, dot.objectName)
            }
            verify(isFinite(palette.implicitWidth) && palette.implicitWidth > 0)
        }
    }
}
