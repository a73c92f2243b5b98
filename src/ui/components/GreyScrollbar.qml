import Quorvel

// The settings pages' scrollbar: an AppScrollbar with a grey thumb.
AppScrollbar {
    thumbColor: "#616161"
}
