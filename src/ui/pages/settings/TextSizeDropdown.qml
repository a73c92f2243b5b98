import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The text-size field and its menu. A tap on the field opens the menu below it
// or closes it again; a tap on an option chooses it and closes the menu. The
// menu goes with the field. By keys: Enter, Space or an arrow on the field
// opens the menu with the shown option focused; the arrows (and Tab) move
// between the options, Enter or Space chooses, Escape closes; the focus then
// goes back to the field.
FocusRingButton {
    id: root

    // "normal", "large" or "xlarge"
    property string shownOption: "normal"
    readonly property var options: [
        { key: "normal", factor: 1.0 },
        { key: "large", factor: 1.5 },
        { key: "xlarge", factor: 2.0 }
    ]
    readonly property alias menu: menu
    readonly property bool menuOpen: menu.visible

    signal chosen(string option)

    function nameOf(key) {
        switch (key) {
        case "large": return Texts.v3_setting_accessibility_size_large
        case "xlarge": return Texts.v3_setting_accessibility_size_xlarge
        }
        return Texts.v3_setting_accessibility_size_normal
    }
    function factorOf(key) {
        return key === "xlarge" ? 2.0 : key === "large" ? 1.5 : 1.0
    }
    function labelOf(key) {
        return SettingsActions.textSizeLabel(nameOf(key), factorOf(key))
    }
    function toggleMenu() {
        if (menu.visible)
            menu.close()
        else
            menu.open()
    }
    function choose(key) {
        root.shownOption = key
        root.chosen(key)
        menu.close()
    }
    function indexOfOption(key) {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].key === key)
                return i
        }
        return 0
    }
    // Focuses the option at index, kept within the list.
    function focusOption(index) {
        const item = optionRepeater.itemAt(Math.max(0, Math.min(options.length - 1, index)))
        if (item)
            item.forceActiveFocus(Qt.TabFocusReason)
    }

    automationId: "v3_qa_setting_text_size"
    semanticLabel: Texts.v3_setting_accessibility_text_size
    implicitHeight: field.implicitHeight + 2 * AppStyle.focusRingWidth

    AbstractButton {
        id: field
        objectName: "textSizeField"
        anchors.fill: parent
        implicitHeight: Math.max(48, fieldLabel.implicitHeight + 20)
        focusPolicy: Qt.StrongFocus
        Accessible.ignored: true
        onClicked: root.toggleMenu()
        Keys.onReturnPressed: root.toggleMenu()
        Keys.onEnterPressed: root.toggleMenu()
        Keys.onDownPressed: menu.open()
        Keys.onUpPressed: menu.open()

        background: Rectangle {
            color: "white"
            radius: 8
            border.width: 1
            border.color: "white"
        }
        contentItem: Item {
            AppText {
                id: fieldLabel
                objectName: "textSizeFieldLabel"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: arrow.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.localeName, root.labelOf(root.shownOption)
            }
            Image {
                id: arrow
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                sourceSize: Qt.size(48, 48)
                source: "qrc:/assets/images/v3_ic_accessibility_arrow.svg"
            }
        }
    }

    Popup {
        id: menu
        objectName: "textSizeMenu"
        // The popup stands in the ring's holder, at the field's corner.
        x: 0
        y: field.height + 4
        width: field.width
        padding: 8
        closePolicy: Popup.NoAutoClose
        focus: true
        onOpened: root.focusOption(root.indexOfOption(root.shownOption))
        // A menu closed while one of its options had the focus hands it back.
        onAboutToHide: {
            if (contentItem.activeFocus || activeFocus)
                field.forceActiveFocus(Qt.OtherFocusReason)
        }
        background: Rectangle {
            color: "white"
            radius: 8
            border.width: 1
            border.color: "#1F000000"
        }
        contentItem: Column {
            spacing: 0
            Repeater {
                id: optionRepeater
                model: root.options
                delegate: AbstractButton {
                    id: option
                    required property var modelData
                    required property int index
                    readonly property bool selected: modelData.factor === root.factorOf(root.shownOption)
                    objectName: "textSizeOption_" + modelData.key
                    width: menu.availableWidth
                    implicitHeight: optionLabel.implicitHeight + 28
                    focusPolicy: Qt.StrongFocus
                    onClicked: root.choose(modelData.key)
                    Keys.onReturnPressed: root.choose(modelData.key)
                    Keys.onEnterPressed: root.choose(modelData.key)
                    Keys.onUpPressed: root.focusOption(index - 1)
                    Keys.onDownPressed: root.focusOption(index + 1)
                    Keys.onTabPressed: root.focusOption((index + 1) % root.options.length)
                    Keys.onBacktabPressed: root.focusOption((index + root.options.length - 1) % root.options.length)
                    Keys.onEscapePressed: menu.close()
                    background: Rectangle {
                        radius: 8
                        color: option.selected ? AppStyle.primary : "transparent"
                        border.width: option.activeFocus ? AppStyle.focusRingWidth : 0
                        border.color: AppStyle.focusRing
                    }
                    contentItem: Item {
                        AppText {
                            id: optionLabel
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.right: check.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: Texts.localeName, root.labelOf(option.modelData.key)
                            color: option.selected ? "white" : "black"
                        }
                        Image {
                            id: check
                            visible: option.selected
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            sourceSize: Qt.size(48, 48)
                            source: "qrc:/assets/images/v3_ic_accessibility_selected.svg"
                        }
                    }
                }
            }
        }
    }
}
