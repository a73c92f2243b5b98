import QtQuick
import Quorvel

// Text in the app's family at a size that follows the text scale. Words wrap at
// spaces, and a word longer than the line is broken inside.
Text {
    // Size at text scale 1.
    property real pixelSize: 14
    property int weight: Font.Normal

    color: AppStyle.bodyText
    font.family: AppStyle.fontFamily
    font.pixelSize: AppStyle.scaled(pixelSize)
    font.weight: weight
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
