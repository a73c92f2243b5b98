import QtQuick
import Quorvel

// Text in the app's family at a size that follows the text scale. Words wrap at
// spaces; a word wider than the line breaks at a hyphenation point with
// U+2010 at the line's end (anywhere inside when the patterns give no point
// that fits, or before they have loaded).
Text {
    id: root

    // The text as given. What the Text draws is set by the hyphenator: the
    // same text, with a hyphen where a word must break.
    property string text: ""
    // Size at text scale 1.
    property real pixelSize: 14
    property int weight: Font.Normal

    color: AppStyle.bodyText
    font.family: AppStyle.fontFamily
    font.pixelSize: AppStyle.scaled(pixelSize)
    font.weight: weight
    wrapMode: Text.Wrap
    textFormat: Text.PlainText

    TextHyphenator {
        target: root
        text: root.text
    }
}
