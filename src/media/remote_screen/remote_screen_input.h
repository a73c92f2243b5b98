#pragma once
// The receive view's door to touch forwarding (Media.remoteInput): the
// view's pointer and key events go to the current SFU remote-screen
// session's forwarder. With no session, or a multicast one (which has no
// back channel), nothing is built and nothing is sent.

#include "media/remote_screen/touch_forwarder.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quorvel {

class RemoteScreenInput : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through Media.remoteInput")

public:
    // The forwarder of the current session; none when there is no SFU session.
    using Source = std::function<TouchForwarder *()>;

    explicit RemoteScreenInput(Source source, QObject *parent = nullptr);

    // The view's layout size changed: the next pointer event measures the
    // video rectangle again.
    Q_INVOKABLE void markStale();
    // A pointer event at that window position over the video.
    void pointer(remoting::protocol::TouchEventType type, uint32_t id, QPointF windowPosition,
                 const TouchForwarder::TextureFinder &find);
    // A key event: pressed for a press or an auto-repeat, false for a release.
    // The physical key from the platform's scan code, else from the Qt key.
    void key(bool pressed, uint32_t nativeScanCode, int qtKey, bool keypad);

private:
    Source m_source;
};

} // namespace quorvel
