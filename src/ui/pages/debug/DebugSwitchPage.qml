import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Quorvel

// The switches of the debug page. Its texts are fixed English texts at a
// fixed size: the page is for diagnosis and keeps its small panel readable.
Item {
    id: page

    objectName: "debugSwitchPage"

    readonly property alias restartHint: restartHint
    readonly property alias folderDialog: folderDialog

    function showRestartHint() {
        restartHint.visible = true
        hintTimer.restart()
    }

    Connections {
        target: DebugSwitchPageState
        function onRestartHintRequested() { page.showRestartHint() }
        function onFolderRequested() { folderDialog.open() }
    }

    FolderDialog {
        id: folderDialog
        objectName: "debugFolderDialog"
        title: "Choose the folder for the WebRTC logs"
        onAccepted: {
            const url = selectedFolder.toString()
            DebugSwitchPageState.folderPicked(url.startsWith("file://") ? decodeURIComponent(url.substring(7)) : "")
        }
        onRejected: DebugSwitchPageState.folderPicked("")
    }

    component SwitchRow: Item {
        id: row
        property alias text: title.text
        property bool checked: false
        property bool switchEnabled: true
        signal toggled(bool on)
        width: column.width
        height: Math.max(40, title.implicitHeight + 8)

        Text {
            id: title
            anchors.left: parent.left
            anchors.right: toggle.left
            anchors.verticalCenter: parent.verticalCenter
            color: row.switchEnabled ? "white" : "#9E9E9E"
            font.family: AppStyle.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Switch {
            id: toggle
            objectName: "switch"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            checked: row.checked
            enabled: row.switchEnabled
            onToggled: {
                const on = checked
                // The state decides what the switch shows.
                checked = Qt.binding(() => row.checked)
                row.toggled(on)
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "debugSwitchList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        Column {
            id: column
            width: scroller.width - 14
            spacing: 2

            SwitchRow {
                objectName: "debugOverlaySwitch"
                text: "Show Debug Overlay"
                checked: DebugSwitchPageState.debugOverlay
                onToggled: (on) => DebugSwitchPageState.setShowDebugOverlay(on)
            }
            SwitchRow {
                objectName: "qualityFirstSwitch"
                text: DebugSwitchPageState.profileResolved ? "video_quality_first" : "video_quality_first (no profile)"
                checked: DebugSwitchPageState.qualityFirst
                switchEnabled: DebugSwitchPageState.profileResolved
                onToggled: (on) => DebugSwitchPageState.setSelectedProfile(on)
            }
            Text {
                objectName: "minBitrateText"
                width: column.width
                text: "minBitrateKbps: " + DebugSwitchPageState.minBitrateKbps
                color: "#F44336"
                font.family: AppStyle.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "maxBitrateText"
                width: column.width
                text: "maxBitrateKbps: " + DebugSwitchPageState.maxBitrateKbps
                color: "#F44336"
                font.family: AppStyle.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            SwitchRow {
                objectName: "iceGatheringSwitch"
                text: "ICE Gathering Continually"
                checked: DebugSwitchPageState.iceGatheringContinually
                onToggled: (on) => DebugSwitchPageState.setIceGatheringContinually(on)
            }
            SwitchRow {
                objectName: "verboseLogSwitch"
                text: "Verbose Log"
                checked: DebugSwitchPageState.verboseLog
                onToggled: (on) => DebugSwitchPageState.setVerbose(on)
            }
            SwitchRow {
                objectName: "rtcStatsLogSwitch"
                text: "Enable RTC Stats Logs"
                checked: DebugSwitchPageState.statsLog
                onToggled: (on) => DebugSwitchPageState.toggleRtcLog(DebugSwitchPageState.StatsLog, on)
            }
            SwitchRow {
                objectName: "rtcEventLogSwitch"
                text: "Enable RTC Event Logs"
                checked: DebugSwitchPageState.eventLog
                onToggled: (on) => DebugSwitchPageState.toggleRtcLog(DebugSwitchPageState.EventLog, on)
            }
            Text {
                objectName: "logFolderText"
                visible: DebugSwitchPageState.logFolder !== ""
                width: column.width
                text: DebugSwitchPageState.logFolder
                color: "#F44336"
                font.family: AppStyle.fontFamily
                font.pixelSize: 14
                wrapMode: Text.WrapAnywhere
                textFormat: Text.PlainText
            }
            Button {
                id: getLogs
                objectName: "getLogsButton"
                text: "Get Logs"
                onClicked: DebugSwitchPageState.shareLogs()
                background: Rectangle {
                    color: "white"
                    radius: 10
                    border.width: 1
                    border.color: "#9E9E9E"
                }
                contentItem: Text {
                    text: getLogs.text
                    color: "#9E9E9E"
                    font.family: AppStyle.fontFamily
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Text {
                objectName: "logsMessageText"
                readonly property var logs: DebugSwitchPageState
                visible: logs.logsFailed
                width: column.width
                // What went wrong, then where the written file is.
                text: !logs.logsFailed ? ""
                    : logs.logsFile === "" ? Texts.fill(Texts.v3_debug_logs_unwritten, logs.logsError)
                    : (logs.logsUnopenedFolder !== ""
                       ? Texts.fill(Texts.v3_debug_logs_folder_unopened, logs.logsUnopenedFolder)
                       : logs.logsError + ".")
                      + " " + Texts.fill(Texts.v3_debug_logs_location, logs.logsFile)
                color: "#F44336"
                font.family: AppStyle.fontFamily
                font.pixelSize: 14
                wrapMode: Text.WrapAnywhere
                textFormat: Text.PlainText
            }
        }
    }

    // The snack bar of a switch that takes effect at the next start.
    Rectangle {
        id: restartHint
        objectName: "restartHint"
        visible: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: hintText.implicitHeight + 16
        radius: 4
        color: "#323232"
        Text {
            id: hintText
            anchors.fill: parent
            anchors.margins: 8
            text: "Restart the program to apply the changes."
            color: "white"
            font.family: AppStyle.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Timer {
            id: hintTimer
            interval: 4000
            onTriggered: restartHint.visible = false
        }
    }
}
