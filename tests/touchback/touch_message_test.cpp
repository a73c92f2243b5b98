// The touch messages on the wire: the schema's example encodes to its known
// bytes, the receiver's own writer produces what the sender's schema reads,
// and broken buffers are rejected.
#include "media/touchback/touch_message.h"
#include "receiver/media/touch_wire.h"

#include <gtest/gtest.h>

using namespace quorvel;
namespace proto = remoting::protocol;

namespace {

// A move of finger 3 to (0.25, 0.5).
const QByteArray kGoldenMove = QByteArray::fromHex("3210"       // EventMessage.touchEvent, 16 bytes
                                                   "0802"       // eventType MOVE
                                                   "120c"       // one point, 12 bytes
                                                   "0803"       // id 3
                                                   "150000803e" // x 0.25f
                                                   "1d0000003f"); // y 0.5f

TEST(TouchMessage, ExampleEncodesToItsBytesBothWays)
{
    proto::EventMessage message;
    auto *touch = message.mutable_touch_event();
    touch->set_event_type(proto::TOUCH_POINT_MOVE);
    auto *point = touch->add_touch_points();
    point->set_id(3);
    point->set_x(0.25f);
    point->set_y(0.5f);
    EXPECT_EQ(encodeEventMessage(message).toHex(), kGoldenMove.toHex());

    // The reference receiver writes the same bytes with its own code.
    EXPECT_EQ(receiver::touchEventMessage(receiver::TouchType::move, {{3, 0.25f, 0.5f}}).toHex(),
              kGoldenMove.toHex());

    const auto decoded = decodeEventMessage(kGoldenMove);
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(decoded->has_touch_event());
    EXPECT_FALSE(decoded->has_timestamp());
    EXPECT_FALSE(decoded->has_key_event());
    EXPECT_EQ(decoded->touch_event().event_type(), proto::TOUCH_POINT_MOVE);
    ASSERT_EQ(decoded->touch_event().touch_points_size(), 1);
    EXPECT_EQ(decoded->touch_event().touch_points(0).id(), 3u);
    EXPECT_EQ(decoded->touch_event().touch_points(0).x(), 0.25f);
    EXPECT_EQ(decoded->touch_event().touch_points(0).y(), 0.5f);
}

TEST(TouchMessage, ReceiverKeyEventAndSeveralPointsDecode)
{
    const auto key = decodeEventMessage(receiver::keyEventMessage(true, 0x070004));
    ASSERT_TRUE(key && key->has_key_event());
    EXPECT_TRUE(key->key_event().pressed());
    EXPECT_EQ(key->key_event().usb_keycode(), 0x070004u);
    EXPECT_FALSE(key->has_touch_event());

    const auto two = decodeEventMessage(receiver::touchEventMessage(
        receiver::TouchType::start, {{1, 0.1f, 0.2f}, {2, 0.9f, 0.8f}}));
    ASSERT_TRUE(two && two->has_touch_event());
    ASSERT_EQ(two->touch_event().touch_points_size(), 2);
    EXPECT_EQ(two->touch_event().touch_points(1).id(), 2u);
}

TEST(TouchMessage, BrokenBuffersAreRejected)
{
    QString error;
    // Every cut inside the example ends in the middle of a field.
    for (qsizetype length = 1; length < kGoldenMove.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(decodeEventMessage(kGoldenMove.left(length), &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(
        decodeEventMessage(QByteArray::fromHex("3205ffffffffff"))); // a varint that never ends
    EXPECT_FALSE(decodeEventMessage(QByteArray::fromHex("07")));    // wire type 7 does not exist
    QByteArray huge = kGoldenMove;
    huge.append(QByteArray(kMaxTouchMessageBytes, '\0'));
    EXPECT_FALSE(decodeEventMessage(huge, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("larger")));
    // An empty message is a valid message without a touch event.
    const auto empty = decodeEventMessage(QByteArray());
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->has_touch_event());
}

} // namespace
