import QtQuick
import Quorvel

// The picture behind the pages of the main window: the wallpaper, 1280 wide and
// centred at the bottom, and the maker's logo 24 from the right and 16 from the
// bottom. Place it with its left, right and bottom edges on those of its parent.
Item {
    id: root

    implicitHeight: wallpaper.height

    Image {
        id: wallpaper
        objectName: "wallpaperImage"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1280
        height: implicitWidth > 0 ? 1280 * implicitHeight / implicitWidth : 0
        source: "qrc:/assets/images/ic_wallpaper.png"
        Accessible.ignored: true
    }

    Image {
        objectName: "wallpaperLogo"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 24
        anchors.bottomMargin: 16
        width: 193
        height: 60
        source: "qrc:/assets/images/ic_logo_tessavine_desktop.png"
        Accessible.ignored: true
    }
}
