import QtQuick
import Quorvel

// A choice of the demo role page: the role page's card, one tap target with
// its pressed shade, but without a focus ring, label or automation identifier.
RoleCardButton {
    focusPolicy: Qt.NoFocus
}
