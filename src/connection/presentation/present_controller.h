#pragma once
// The app-wide presentation controller: drives one connection to one receiver and
// ends everything in one place (presentEnd).
//
// This is the controller's outer surface only, as the application shell needs it:
// the connect step, the channel's life and the presenting logic are added by the
// presentation work that follows. Until then there is never a presentation to
// stop, so both operations have nothing to do.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class PresentController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PresentController(QObject *parent = nullptr);

    // Stops local sharing and tells the receiver.
    Q_INVOKABLE void stopPresent();
    // Closes the media session and the control channel; with fullReset the page
    // also returns to idle.
    Q_INVOKABLE void presentEnd(bool fullReset = true);
};

} // namespace quorvel
