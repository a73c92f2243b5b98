#pragma once
// The SFU signal that rides the control channel: each JSON-RPC text goes out
// through the send callback (the remote-screen session's
// sendRemoteScreenSignal, a "remote-screen-signal" message) and each received
// "remote-screen-signal" text comes in through onMessage. There is nothing to
// open: connect() reports ready at once.

#include "common/sfu_signal.h"

#include <functional>

namespace quorvel {

class ChannelSfuSignal : public SfuSignal
{
    Q_OBJECT
public:
    explicit ChannelSfuSignal(std::function<void(const QString &text)> sendText, QObject *parent = nullptr)
        : SfuSignal(parent), m_send(std::move(sendText))
    {
    }

    void connect() override
    {
        if (onready)
            onready();
    }

protected:
    void transmit(const QString &text) override
    {
        if (m_send)
            m_send(text);
    }

private:
    std::function<void(const QString &)> m_send;
};

} // namespace quorvel
