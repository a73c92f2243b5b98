#pragma once
// Sequencing of both directions of one control channel, across any number of
// sockets: received sequenced messages are delivered in order, once each;
// sent ones keep their number until the receiver acknowledges them and are
// resent from the number the receiver asks for after a reconnect.
//
// Both buffers are bounded: past maxBuffered entries the sequencer calls
// overflow() (the client closes the channel) instead of growing further.

#include "common/channel_message.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace quorvel {

class ReorderBuffer
{
public:
    int64_t nextSeq = 0; // expected next; also the acknowledgement this side sends
    std::map<int64_t, ChannelMessagePtr> pending;
};

class SentMessageBuffer
{
public:
    int64_t nextSeq = 0;
    std::deque<ChannelMessagePtr> unacknowledged; // numbered oldest() .. nextSeq - 1

    int64_t oldest() const { return nextSeq - static_cast<int64_t>(unacknowledged.size()); }
    void acknowledge(int64_t ack);
};

class MessageSequencer
{
public:
    static constexpr size_t maxBuffered = 1000;

    ReorderBuffer incoming;
    SentMessageBuffer outgoing;
    std::function<void(const ChannelMessagePtr &)> deliver;
    std::function<void(const ChannelMessagePtr &)> resend;
    std::function<void(const char *which)> overflow;

    // A received message: acknowledgements are consumed, everything else is
    // put in order.
    void receive(const ChannelMessagePtr &message);
    // Gives the message the next number and keeps it until acknowledged.
    ChannelMessagePtr stamp(const ChannelMessage &message);

    void resendFrom(int64_t ack);

private:
    void handleAck(const ChannelMessage &message);
};

} // namespace quorvel
