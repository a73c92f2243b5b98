#pragma once
// The main window's command line, checked before the program opens a display:
// a "quorvel:" link, "--profiles FILE", "--selected-profile NAME" and Qt's own
// options. Anything else, or a value the program cannot use, is refused with
// a message for the person who typed it.

#include <QString>
#include <QStringList>

namespace quorvel {

struct CommandLineCheck {
    bool ok = true;
    QString message; // without the program's name; empty when ok
    // "--help" and "--version": printed on standard output; the program then
    // ends with status 0 without opening a display.
    QString answer;
};

// The first argument that starts the overlay annotation window instead of the
// main window: a small floating drawing window with its own toolbar. Only Qt's
// own options may follow it.
inline const QString kOverlayAnnotationSwitch = QStringLiteral("--overlay-annotation");

// arguments: the command line after the program's name. A secondary window's
// command line ("multi_window ...") is not checked here.
CommandLineCheck checkCommandLine(const QStringList &arguments);

inline const QString kCommandLineUsage = QStringLiteral(
    "usage: quorvel-sender [quorvel:LINK] [--profiles FILE] [--selected-profile NAME] [Qt options]\n"
    "       quorvel-sender --overlay-annotation [Qt options]\n"
    "       quorvel-sender --help | --version");

// What "--help" prints: the usage and what each option does.
QString commandLineHelp();
// What "--version" prints: the program's name and version.
QString commandLineVersion();

} // namespace quorvel
