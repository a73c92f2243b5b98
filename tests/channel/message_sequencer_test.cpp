/*
 * Checks how channel messages are put in order, acknowledged and bounded, and how a stream replays
 * recent values to a new listener. The sequencer tests push messages in through receive() and
 * stamp(), and Harness callbacks note the sequence numbers that come out. No socket or event loop
 * takes part: each effect is in place when the call returns, so the expectations follow directly.
 */
#include "connection/channel/message_sequencer.h"
#include "connection/channel/replay_stream.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Passing std::nullopt builds a message that carries no sequence number at all, which is a
// separate case from number 0.
ChannelMessagePtr sequenced(std::optional<int64_t> seq, const char *session = "s")
{
    auto m = std::make_shared<AllowPresentMessage>(std::string(session));
    m->seq = seq;
    return m;
}

template <class T> ChannelMessagePtr ack(int64_t value)
{
    return std::make_shared<T>(value);
}

// Needs its own helper because the value is set after construction, while the ack template passes
// it to the constructor.
ChannelMessagePtr channelConnectedAck(int64_t value)
{
    auto m = std::make_shared<ChannelConnectedMessage>();
    m->ackValue = value;
    return m;
}

struct Harness {
    MessageSequencer sequencer;
    std::vector<int64_t> delivered;
    std::vector<int64_t> resent;
    std::vector<std::string> overflows;

    Harness()
    {
        // The callbacks capture this, so a Harness must stay where it was built; a copy would go
        // on writing into the first one. Delivered and resent messages must carry a number, since
        // seq is dereferenced unchecked.
        sequencer.deliver = [this](const ChannelMessagePtr &m) { delivered.push_back(*m->seq); };
        sequencer.resend = [this](const ChannelMessagePtr &m) { resent.push_back(*m->seq); };
        sequencer.overflow = [this](const char *which) { overflows.emplace_back(which); };
    }
    // unacknowledged holds first .. last
    void holdSent(int64_t first, int64_t last)
    {
        // Stamping numbers messages from 0, so the unwanted low ones have to be made and then
        // acknowledged away. holdSent(3, 7) stamps 0 to 7, and acknowledge(3) drops 0, 1 and 2.
        for (int64_t i = 0; i <= last; ++i)
            sequencer.stamp(StartPresentMessage());
        sequencer.outgoing.acknowledge(first);
    }
    std::vector<int64_t> unacknowledged() const
    {
        std::vector<int64_t> out;
        for (const auto &m : sequencer.outgoing.unacknowledged)
            out.push_back(*m->seq);
        return out;
    }
};

} // namespace

TEST(ChannelSequencer, ReordersAndDropsRepeats)
{
    Harness h;
    h.sequencer.receive(sequenced(2));
    h.sequencer.receive(sequenced(0));
    EXPECT_EQ(h.delivered, (std::vector<int64_t>{0}));
    // Number 1 closes the gap, so it goes out together with 2, which has been waiting since the
    // first call.
    h.sequencer.receive(sequenced(1));
    EXPECT_EQ(h.delivered, (std::vector<int64_t>{0, 1, 2}));
    h.sequencer.receive(sequenced(1));
    h.sequencer.receive(sequenced(std::nullopt));
    EXPECT_EQ(h.delivered, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(h.sequencer.incoming.nextSeq, 3);
    // Acknowledgement carriers are never sequenced or delivered.
    auto heartbeat = std::make_shared<HeartbeatMessage>(0);
    // 3 is exactly the number expected next, so a heartbeat that was sequenced by mistake would
    // move nextSeq to 4.
    heartbeat->seq = 3;
    h.sequencer.receive(heartbeat);
    EXPECT_EQ(h.sequencer.incoming.nextSeq, 3);
}

TEST(ChannelSequencer, AcknowledgementTable)
{
    struct Case {
        const char *name;
        ChannelMessagePtr message;
        std::vector<int64_t> resent;
        std::vector<int64_t> kept;
    };
    // A heartbeat with value n drops what lies below n and resends nothing. The two connected
    // messages drop nothing and resend from n on, provided n is still held: 2 is older than the
    // oldest kept message, 3, so nothing is resent.
    const std::vector<Case> cases = {
        {"heartbeat 5 removes 3 and 4", ack<HeartbeatMessage>(5), {}, {5, 6, 7}},
        {"client-connected 4 resends 4 to 7", ack<ClientConnectedMessage>(4), {4, 5, 6, 7}, {3, 4, 5, 6, 7}},
        {"channel-connected 2 resends nothing", channelConnectedAck(2), {}, {3, 4, 5, 6, 7}},
        {"channel-connected 3 resends all", channelConnectedAck(3), {3, 4, 5, 6, 7}, {3, 4, 5, 6, 7}},
        {"heartbeat 9 empties", ack<HeartbeatMessage>(9), {}, {}},
        {"heartbeat 2 removes nothing", ack<HeartbeatMessage>(2), {}, {3, 4, 5, 6, 7}},
        {"no ack does nothing", std::make_shared<HeartbeatMessage>(), {}, {3, 4, 5, 6, 7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh harness, because an acknowledgement changes what is held.
        Harness h;
        h.holdSent(3, 7);
        ASSERT_EQ(h.unacknowledged(), (std::vector<int64_t>{3, 4, 5, 6, 7}));
        h.sequencer.receive(c.message);
        EXPECT_EQ(h.resent, c.resent);
        EXPECT_EQ(h.unacknowledged(), c.kept);
    }
}

TEST(ChannelSequencer, BuffersAreBounded)
{
    Harness h;
    // Starting at 1 leaves 0 missing, so nothing can be delivered and each message has to wait.
    // The last one is one more than fits and gives the single overflow report.
    for (int64_t seq = 1; seq <= int64_t(MessageSequencer::maxBuffered) + 1; ++seq)
        h.sequencer.receive(sequenced(seq));
    EXPECT_EQ(h.sequencer.incoming.pending.size(), MessageSequencer::maxBuffered);
    EXPECT_EQ(h.overflows, std::vector<std::string>{"reorder"});
    // The gap filler is still taken and releases everything.
    h.sequencer.receive(sequenced(0));
    EXPECT_EQ(h.delivered.size(), MessageSequencer::maxBuffered + 1);

    Harness sent;
    // The loop runs maxBuffered + 1 times with nothing acknowledged, so just the last stamp goes
    // over the limit.
    for (size_t i = 0; i <= MessageSequencer::maxBuffered; ++i)
        sent.sequencer.stamp(StartPresentMessage());
    EXPECT_EQ(sent.overflows, std::vector<std::string>{"unacknowledged"});
}

TEST(ChannelReplayStream, ReplaysTheLastTenThenFollows)
{
    ReplayStream<int> stream;
    // Twelve values go in before anyone listens; 0 and 1 fall out of the ten kept, and 2 to 11 are
    // replayed inside listen() itself.
    for (int i = 0; i < 12; ++i)
        stream.add(i);
    std::vector<int> seen;
    bool done = false;
    const int id = stream.listen([&](const int &v) { seen.push_back(v); }, [&] { done = true; });
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    stream.add(12);
    EXPECT_EQ(seen.back(), 12);
    {
        // The listener writes to a local of this block, so it must not be called once the block
        // has ended and context is gone.
        QObject context;
        int other = 0;
        stream.listen([&](const int &) { ++other; }, {}, &context);
        EXPECT_EQ(other, 10);
    }
    stream.add(13); // the destroyed context's listener is skipped
    stream.close();
    EXPECT_TRUE(done);
    stream.add(14);
    EXPECT_EQ(seen.back(), 13);
    // After the end: replay, then done at once.
    std::vector<int> late;
    bool lateDone = false;
    stream.listen([&](const int &v) { late.push_back(v); }, [&] { lateDone = true; });
    EXPECT_EQ(late.size(), 10u);
    EXPECT_TRUE(lateDone);
    stream.cancel(id);
}
