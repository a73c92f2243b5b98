/*
 * Restores the order of received messages and keeps sent ones until they are acknowledged.
 * receive() passes acknowledgements to handleAck() and holds early messages in a map until the gap
 * before them closes, while stamp() fills the queue that acknowledge() shortens and resendFrom()
 * replays. The queue's numbers are contiguous, so a message's position is its number minus
 * oldest().
 */
#include "connection/channel/message_sequencer.h"

namespace quorvel {

void SentMessageBuffer::acknowledge(int64_t ack)
{
    if (unacknowledged.empty())
        return;
    // The acknowledgement is the first number still wanted: with 5, 6 and 7 held, ack 7 gives n =
    // 2 and leaves only 7.
    const int64_t n = ack - oldest();
    if (n < 0)
        return;
    if (n >= static_cast<int64_t>(unacknowledged.size()))
        unacknowledged.clear();
    else
        unacknowledged.erase(unacknowledged.begin(), unacknowledged.begin() + n);
}

void MessageSequencer::receive(const ChannelMessagePtr &message)
{
    if (message->carriesAck()) {
        handleAck(*message);
        return;
    }
    if (!message->seq)
        return;
    const int64_t seq = *message->seq;
    if (seq < incoming.nextSeq)
        return;
    // The expected number is let in even when the map is full, because it is the one that lets the
    // buffered run drain.
    if (incoming.pending.size() >= maxBuffered && !incoming.pending.contains(seq) &&
        seq != incoming.nextSeq) {
        if (overflow)
            overflow("reorder");
        return;
    }
    incoming.pending[seq] = message;
    for (auto it = incoming.pending.find(incoming.nextSeq); it != incoming.pending.end();
         it = incoming.pending.find(incoming.nextSeq)) {
        ChannelMessagePtr next = it->second;
        incoming.pending.erase(it);
        // The number advances before deliver() runs, so a nested receive() of the same message
        // drops it as old.
        ++incoming.nextSeq;
        if (deliver)
            deliver(next);
    }
}

void MessageSequencer::handleAck(const ChannelMessage &message)
{
    const auto ack = message.ack();
    if (!ack)
        return;
    // A heartbeat only releases messages; any other acknowledgement asks for a resend and releases
    // nothing.
    if (message.type() == ChannelMessageType::heartbeat)
        outgoing.acknowledge(*ack);
    else
        resendFrom(*ack);
}

void MessageSequencer::resendFrom(int64_t ack)
{
    if (ack < outgoing.oldest())
        return;
    for (int64_t seq = ack; seq < outgoing.nextSeq; ++seq) {
        const auto &message = outgoing.unacknowledged[static_cast<size_t>(seq - outgoing.oldest())];
        if (resend)
            resend(message);
    }
}

ChannelMessagePtr MessageSequencer::stamp(const ChannelMessage &message)
{
    std::shared_ptr<ChannelMessage> copy = message.clone();
    copy->seq = outgoing.nextSeq;
    ++outgoing.nextSeq;
    outgoing.unacknowledged.push_back(copy);
    if (outgoing.unacknowledged.size() > maxBuffered && overflow)
        overflow("unacknowledged");
    return copy;
}

} // namespace quorvel
