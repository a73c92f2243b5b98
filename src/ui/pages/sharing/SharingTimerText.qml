import QtQuick
import Quorvel

// The elapsed sharing time as hours:minutes:seconds, each at least two digits
// (hours are not limited to two).
Row {
    id: root

    property var sharingTime: SharingTime

    function twoDigits(value) {
        return String(value).padStart(2, "0")
    }

    readonly property string text: twoDigits(sharingTime.sharingHours) + ":"
        + twoDigits(sharingTime.sharingMinutes) + ":" + twoDigits(sharingTime.sharingSeconds)

    objectName: "sharingTimerText"

    AppText {
        objectName: "sharingHours"
        text: root.twoDigits(root.sharingTime.sharingHours)
        color: "white"
        pixelSize: 32
        wrapMode: Text.NoWrap
    }
    AppText {
        text: ":"
        color: "white"
        pixelSize: 32
        wrapMode: Text.NoWrap
    }
    AppText {
        objectName: "sharingMinutes"
        text: root.twoDigits(root.sharingTime.sharingMinutes)
        color: "white"
        pixelSize: 32
        wrapMode: Text.NoWrap
    }
    AppText {
        text: ":"
        color: "white"
        pixelSize: 32
        wrapMode: Text.NoWrap
    }
    AppText {
        objectName: "sharingSeconds"
        text: root.twoDigits(root.sharingTime.sharingSeconds)
        color: "white"
        pixelSize: 32
        wrapMode: Text.NoWrap
    }
}
