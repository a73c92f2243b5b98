pragma Singleton
import QtQuick

// Lets code without a page at hand replace the main window's route; the root
// component carries out the request.
QtObject {
    signal replaceRequested(string route)

    function replace(route) {
        replaceRequested(route)
    }
}
