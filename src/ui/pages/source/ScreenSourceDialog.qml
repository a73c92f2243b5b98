import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Quorvel

// The modal dialog in which the user picks what to share: one whole screen,
// one window or, where a virtual display can be made, a virtual extended
// screen, with or without the computer's sound. It ends once, with
// finished(choice) — a ScreenSourceChoice, or null for Cancel, the close
// icon, Escape and a click outside.
Popup {
    id: dialog

    // The app-wide objects; tests put fakes in their place. The sources, the
    // selection and the Screen extension run go on to the dialog's state,
    // whose properties are typed: objects of those types, or null.
    property QtObject sources: Media.sources
    property QtObject selectionModel: ScreenSelectionModel
    property var presentController: PresentController
    property var eventTracker: EventTracker
    property var toasts: ToastCenter
    property QtObject screenExtension: Media.screenExtension

    property string receiverName: ""
    property bool virtualDisplaySupported: false
    property bool audioDriverMissing: false
    // Why no sound server answers, in its own words; "" shows the catalogue's
    // text for a missing driver.
    property string audioDriverProblem: ""

    readonly property alias dialogState: dialogState
    readonly property alias shareButton: shareButton
    property bool ended: false

    signal finished(var choice)

    function end(choice) {
        if (ended)
            return
        ended = true
        dialog.finished(choice)
        dialog.close()
    }

    // Closed by the way back to the home route: the presentation has ended
    // already, so the dialog reports nothing.
    function dismiss() {
        if (ended)
            return
        ended = true
        dialogState.cancel()
        dialog.close()
    }

    objectName: "screenSourceDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    // A small window: the dialog takes more of it, the gaps close up and the
    // grid gives up more room, so that the sound row shows whole with large
    // text too.
    readonly property bool compact: parent ? parent.height < 532 : false
    width: parent ? Math.min(1081, parent.width - 32) : 1081
    height: parent ? Math.min(661, parent.height - (compact ? 16 : 32)) : 661
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    topPadding: compact ? 8 : 16
    bottomPadding: compact ? 16 : 24
    // The right padding less the scrollbar's gutter, which the content keeps.
    readonly property real scrollGutter: 12
    rightPadding: 24 - scrollGutter

    // Escape or a click outside: no choice.
    onClosed: {
        if (!ended)
            dialogState.cancel()
    }

    ScreenSourceDialogState {
        id: dialogState
        sources: dialog.sources
        selectionModel: dialog.selectionModel
        audioDriverMissing: dialog.audioDriverMissing
        virtualDisplaySupported: dialog.virtualDisplaySupported
        screenExtension: dialog.screenExtension
        channelReconnectState: dialog.presentController ? dialog.presentController.reconnectState : "idle"
        onShareStarted: (target) => dialog.eventTracker.track("click_share_type", "session", {}, target)
        onChosen: (choice, target) => dialog.end(choice)
        // No virtual screen came up: nothing is shared, the person picks again.
        onExtensionFailed: dialog.toasts.showTextToast(Texts.v3_main_connect_unknown_error)
        onCancelled: dialog.end(null)
        onShareBlocked: (reconnectState) => {
            dialog.toasts.showToastOnce(reconnectState, reconnectState === "fail"
                                        ? Texts.main_feature_reconnect_fail_toast
                                        : Texts.main_feature_reconnecting_toast)
        }
    }

    Component.onCompleted: {
        NavigationService.trackDialog(dialog)
        dialogState.start()
    }

    background: Rectangle {
        color: "white"
        radius: 24
    }

    // The sound row, Cancel and Share stand below the rest at every size.
    // Above them the grid takes the room there is and scrolls its tiles; with
    // large text in a small window, where not even a strip of tiles fits, the
    // part above scrolls too, its scrollbar beside the content rather than
    // over it.
    contentItem: ColumnLayout {
        spacing: 0

        Flickable {
            id: scroller
            objectName: "sourceDialogScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            // The grid gives up room down to its least height before the
            // rest scrolls.
            contentHeight: Math.max(height, content.implicitHeight - tilesBox.Layout.preferredHeight
                                            + tilesBox.Layout.minimumHeight)
            readonly property bool tight: dialog.compact
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: GreyScrollbar {}

            ColumnLayout {
                id: content
                    // The scrollbar runs in a gutter of its own.
                width: scroller.width - dialog.scrollGutter
                height: scroller.contentHeight
                spacing: 0

                // Header: title, subtitle, close icon.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: scroller.tight ? 0 : 8
                        spacing: 8

                        AppText {
                            objectName: "sourceDialogTitle"
                            Layout.fillWidth: true
                            text: Texts.present_role_cast_screen
                            pixelSize: 24
                            weight: Font.Bold
                        }
                        AppText {
                            objectName: "sourceDialogSubtitle"
                            Layout.fillWidth: true
                            text: Texts.fill(Texts.v3_present_select_screen_subtitle,
                                             dialogState.shortName(dialog.receiverName))
                            pixelSize: 14
                            color: AppStyle.secondaryText
                        }
                    }

                    FocusRingButton {
                        Layout.alignment: Qt.AlignTop
                        automationId: "v3_qa_select_screen_close"
                        semanticLabel: Texts.v3_lbl_select_screen_close

                        ToolButton {
                            anchors.fill: parent
                            implicitWidth: 48
                            implicitHeight: 48
                            focusPolicy: Qt.StrongFocus
                            Accessible.ignored: true
                            onClicked: dialogState.cancel()
                            Keys.onReturnPressed: dialogState.cancel()
                            Keys.onEnterPressed: dialogState.cancel()
                            background: Item {}
                            contentItem: Item {
                                Image {
                                    anchors.centerIn: parent
                                    width: 20
                                    height: 20
                                    sourceSize: Qt.size(40, 40)
                                    source: "qrc:/assets/images/ic_close.svg"
                                    Accessible.ignored: true
                                }
                            }
                        }
                    }
                }

                Item { Layout.preferredHeight: scroller.tight ? 8 : 15 }

                // Tabs.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: tabBar.implicitHeight

                    RowLayout {
                        id: tabBar
                        objectName: "sourceTabBar"
                        spacing: 8
                        // The three tabs share one line: where their labels
                        // are too wide for it, all are drawn smaller alike.
                        readonly property real tabExtras: 3 * (12 + 12 + 4 + 6 + 2 * AppStyle.focusRingWidth)
                                                          + 2 * spacing
                        readonly property real labelsWidth: metrics0.advanceWidth + metrics1.advanceWidth
                                                            + metrics2.advanceWidth
                        readonly property real fit: parent.width <= 0 || labelsWidth <= 0 ? 1
                            : Math.min(1, Math.max(0.5, (parent.width - tabExtras) / labelsWidth))

                        TextMetrics { id: metrics0; font.family: AppStyle.fontFamily; font.pixelSize: AppStyle.scaled(16); text: Texts.present_select_screen_entire }
                        TextMetrics { id: metrics1; font.family: AppStyle.fontFamily; font.pixelSize: AppStyle.scaled(16); text: Texts.present_select_screen_window }
                        TextMetrics { id: metrics2; font.family: AppStyle.fontFamily; font.pixelSize: AppStyle.scaled(16); text: Texts.v3_present_select_screen_extension }

                        Repeater {
                            model: [
                                { text: Texts.present_select_screen_entire, id: "v3_qa_select_screen_entire" },
                                { text: Texts.present_select_screen_window, id: "v3_qa_select_screen_window" },
                                { text: Texts.v3_present_select_screen_extension, id: "v3_qa_select_screen_extension" },
                            ]

                            delegate: FocusRingButton {
                                id: tab
                                required property var modelData
                                required property int index
                                readonly property bool current: dialogState.currentTab === index
                                readonly property bool available: index !== 2 || dialog.virtualDisplaySupported

                                automationId: modelData.id
                                semanticLabel: modelData.text
                                Accessible.role: Accessible.PageTab
                                Accessible.checked: current

                                Button {
                                    anchors.fill: parent
                                    focusPolicy: Qt.StrongFocus
                                    focus: tab.current
                                    leftPadding: 12
                                    rightPadding: 12
                                    topPadding: 8
                                    bottomPadding: 10
                                    Accessible.ignored: true
                                    onClicked: dialogState.selectTab(tab.index)
                                    Keys.onReturnPressed: dialogState.selectTab(tab.index)
                                    Keys.onEnterPressed: dialogState.selectTab(tab.index)

                                    background: Item {
                                        Rectangle {
                                            objectName: "tabIndicator"
                                            anchors.left: parent.left
                                            anchors.right: parent.right
                                            anchors.bottom: parent.bottom
                                            height: 2
                                            color: "#3C5AAA"
                                            visible: tab.current
                                        }
                                    }

                                    contentItem: Row {
                                        spacing: 4
                                        AppText {
                                            objectName: "tabLabel"
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: tab.modelData.text
                                            font.pixelSize: Math.floor(AppStyle.scaled(16) * tabBar.fit)
                                            wrapMode: Text.NoWrap
                                            color: tab.current ? "#5D80ED" : (tab.available ? "#2A2A2A" : "#B2B2B2")
                                        }
                                        Rectangle {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 6
                                            height: 6
                                            radius: 3
                                            color: "#636D8A"
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                Item { Layout.preferredHeight: scroller.tight ? 4 : 8 }

                // The sources of the open tab.
                Rectangle {
                    id: tilesBox
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 180
                    // The tiles scroll in the grid: in a small window it
                    // gives up room first, so that the sound row shows whole.
                    Layout.minimumHeight: scroller.tight ? 48 : 100
                    color: "#E9EAF0"
                    clip: true

                    ScreenExtensionPanel {
                        anchors.fill: parent
                        visible: dialogState.extensionSelected
                    }

                    GridView {
                        id: grid
                        objectName: "sourceGrid"
                        visible: !dialogState.extensionSelected
                        anchors.fill: parent
                        anchors.margins: 8
                        model: dialog.sources
                        cellWidth: Math.floor(width / 3)
                        cellHeight: Math.floor(cellWidth / 1.39)
                        boundsBehavior: Flickable.StopAtBounds
                        keyNavigationEnabled: false
                        ScrollBar.vertical: GreyScrollbar {}

                        delegate: Item {
                            required property string sourceId
                            required property string name
                            required property string thumbnail
                            width: grid.cellWidth
                            height: grid.cellHeight

                            ScreenSourceTile {
                                anchors.fill: parent
                                sourceId: parent.sourceId
                                shownName: dialogState.shortName(parent.name)
                                thumbnail: parent.thumbnail
                                selected: parent.sourceId === dialogState.selectedSourceId
                                onTapped: (id) => dialogState.selectSource(id)
                            }
                        }
                    }
                }
            }
        }

        Item { Layout.preferredHeight: scroller.tight ? 4 : 10 }

        // Sound, with what keeps it from being shared under it, stands with
        // Cancel and Share below the scrolling part.
        RowLayout {
            objectName: "audioRow"
            Layout.fillWidth: true
            Layout.rightMargin: dialog.scrollGutter
            Layout.preferredHeight: Math.max(48, audioTexts.implicitHeight)
            visible: dialogState.audioRowVisible
            spacing: 8

            FocusRingButton {
                id: audioCheck
                Layout.alignment: Qt.AlignTop
                automationId: "v3_qa_select_screen_audio"
                semanticLabel: Texts.v3_lbl_select_screen_audio
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: dialogState.shareAudio

                CheckBox {
                    id: audioBox
                    anchors.fill: parent
                    padding: 2
                    focusPolicy: Qt.StrongFocus
                    enabled: !dialogState.audioDriverMissing
                    checked: dialogState.shareAudio
                    Accessible.ignored: true
                    onToggled: {
                        dialogState.shareAudio = checked
                        checked = Qt.binding(() => dialogState.shareAudio)
                    }
                    indicator: Rectangle {
                        x: audioBox.leftPadding
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 20
                        implicitHeight: 20
                        radius: 4
                        color: audioBox.checked ? AppStyle.primary : "white"
                        border.width: 2
                        border.color: dialogState.audioDriverMissing ? AppStyle.disabledBackground
                                                                     : AppStyle.primary
                        Text {
                            anchors.centerIn: parent
                            visible: audioBox.checked
                            text: "\u2713"
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 14
                            font.bold: true
                        }
                    }
                }
            }

            Column {
                id: audioTexts
                // Known before the row is laid out, so that the row's
                // height counts every line of the wrapped texts.
                readonly property real textWidth: dialog.availableWidth - dialog.scrollGutter - audioCheck.implicitWidth - 8
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 4

                AppText {
                    id: audioText
                    width: audioTexts.textWidth
                    text: Texts.v3_present_select_screen_share_audio
                    pixelSize: 14
                    color: dialogState.audioDriverMissing ? AppStyle.disabledBackground : AppStyle.bodyText
                }

                Row {
                    objectName: "audioDriverWarning"
                    width: audioTexts.textWidth
                    visible: dialogState.audioDriverMissing
                    spacing: 8

                    Image {
                        y: 2
                        width: 16
                        height: 16
                        sourceSize: Qt.size(32, 32)
                        source: "qrc:/assets/images/v3_ic_audio_driver_warning.svg"
                        Accessible.ignored: true
                    }
                    AppText {
                        id: warningText
                        width: audioTexts.textWidth - 24
                        text: dialog.audioDriverProblem !== ""
                              ? Texts.fill(Texts.v3_present_select_screen_sound_server_missing, dialog.audioDriverProblem)
                              : Texts.v3_present_select_screen_mac_audio_driver
                        pixelSize: 14
                        color: "#EC6200"
                    }
                }
            }
        }
        Item { Layout.preferredHeight: 10 }

        RowLayout {
            objectName: "sourceDialogButtons"
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: dialog.scrollGutter
            spacing: 16

            SourceDialogButton {
                id: cancelButton
                automationId: "v3_qa_select_screen_cancel"
                semanticLabel: Texts.v3_lbl_select_screen_cancel
                text: Texts.present_select_screen_cancel
                borderColor: "#3C5AAA"
                labelColor: "#5D80ED"
                onPressed: dialogState.cancel()
            }

            SourceDialogButton {
                id: shareButton
                automationId: "v3_qa_select_screen_share"
                semanticLabel: Texts.v3_lbl_select_screen_share
                text: Texts.v3_main_select_role_share
                buttonEnabled: dialogState.shareEnabled
                fillColor: dialogState.shareEnabled ? AppStyle.primary : AppStyle.disabledBackground
                labelColor: dialogState.shareEnabled ? "white" : AppStyle.disabledLabel
                onPressed: dialogState.share()
            }
        }
    }
}
