#pragma once
// What the program's exit procedure needs of the presentation: stop it (the
// receiver is told) and end it. The presentation controller implements it;
// the exit procedure in ui calls it, and tests hand in a recording stand-in.

#include <QtPlugin>

namespace quorvel {

class PresentationExitPort
{
public:
    virtual ~PresentationExitPort() = default;
    // Stops the presentation with the user's reason.
    virtual void stopPresent() = 0;
    // Ends the presentation; false leaves the page where it is.
    virtual void presentEnd(bool fullReset) = 0;
};

} // namespace quorvel

Q_DECLARE_INTERFACE(quorvel::PresentationExitPort, "quorvel.PresentationExitPort")
