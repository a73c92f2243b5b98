#pragma once
// The control channel's wire format: one JSON envelope per text frame,
//
//   {"action":"<name>","seq":<n>,"data":{...}}
//
// with "seq" present only when the message carries a sequence number and
// "data" always written. Keys are written in a fixed order, so the frames are
// built with nlohmann::ordered_json and encoded compactly (writeChannelFrame).
//
// Every action has a message class below with its data fields. Optional
// fields are std::optional and are written as JSON null when empty, unless the
// field's comment says otherwise. Strings are UTF-8 std::string.
//
// Reading: parseChannelMessage() turns a decoded JSON object into a message.
// It returns nullptr for an action that is not in the catalogue and throws
// ChannelMessageError for an object that breaks the reading rules (wrong
// types, missing required keys, unknown enum value names). A frame's text is
// refused before parsing when it nests deeper than 32 levels.

#include "common/present_constraints.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

using ChannelJson = nlohmann::ordered_json;

// A frame that breaks the reading rules.
class ChannelMessageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The index is fixed: it is the position in channelMessageActions and
// channelMessageReaders.
enum class ChannelMessageType : int {
    channelConnected = 0,
    clientConnected,
    displayStatus,
    joinDisplay,
    startPresent,
    presentAccepted,
    presentRejected,
    stopPresent,
    pausePresent,
    resumePresent,
    presentSignal,
    changePresentQuality,
    allowPresent,
    heartbeat,
    channelClosed,
    startRemoteScreen,
    stopRemoteScreen,
    remoteScreenStatus,
    remoteScreenInfo,
    multicastInfo,
    joinDisplayRejected,
    remoteScreenSignal,
    inviteDisplayGroup,
    inviteDisplayGroupResult,
    inviteRemoteScreen,
    stopDisplayGroup,
    unknown, // an action that matches no entry
};

constexpr int channelMessageTypeCount = static_cast<int>(ChannelMessageType::unknown);

// Action names by type index.
extern const std::array<std::string_view, channelMessageTypeCount> channelMessageActions;

// The type whose action name equals the text, else unknown.
ChannelMessageType channelMessageTypeFromAction(std::string_view action);
std::string_view channelMessageAction(ChannelMessageType type);

// ---- enums carried by messages (written as their value names) ----

enum class SignalMessageType { offer, answer, candidate };
enum class RemoteScreenStatus { accepted, rejected, kicked };
enum class JoinIntentType { present, remoteScreen };

std::string_view enumName(SignalMessageType value);
std::string_view enumName(RemoteScreenStatus value);
std::string_view enumName(JoinIntentType value);

// Why a channel closed; the index is the code on the wire.
enum class ChannelCloseCode : int {
    close = 0,
    remoteClose,
    instanceNotFound,
    authenticationError,
    networkError,
    heartbeatTimeout,
    remoteUnknown,
    invalidDisplayCode,
    rateLimitExceeded,
    authenticationRequired,
};

std::string_view closeCodeName(ChannelCloseCode code);

// ---- nested objects ----

// "code" is required whenever the object is present. In "channel-closed" the
// code is a ChannelCloseCode index; elsewhere it is one of the stop and
// rejection codes below.
struct MessageReason {
    int64_t code = 0;
    std::optional<std::string> text;

    bool operator==(const MessageReason &) const = default;
};

// Stop and rejection codes of MessageReason, with the texts this program
// sends with them.
namespace stopReason {
constexpr int64_t userStop = 401;            // "user trigger stop present"
constexpr int64_t makeCallFailed = 402;      // "Make call failed"
constexpr int64_t streamInterrupted = 403;   // "Stream interrupted"
constexpr int64_t stopFromPeer = 404;        // "Get stop present from peer"
constexpr int64_t touchStopWhilePaused = 405; // "Touch stop when touch back"
MessageReason make(int64_t code); // the code with its text
} // namespace stopReason

// The in-program form of a close.
struct CloseReason {
    ChannelCloseCode code = ChannelCloseCode::close;
    std::optional<std::string> text;

    bool operator==(const CloseReason &) const = default;

    // For sending "channel-closed": code = the close code's index.
    MessageReason toMessageReason() const;
    // For a received "channel-closed": codes 0 to 9 map to their close code,
    // close (0) becomes remoteClose, anything else remoteUnknown.
    static CloseReason fromMessageReason(const std::optional<MessageReason> &reason);
};

struct IceServer {
    std::optional<std::string> username;
    std::optional<std::string> credential;
    std::vector<std::string> urls; // required on the wire

    bool operator==(const IceServer &) const = default;
};

struct IonSfuRoom {
    std::optional<std::string> url;
    std::optional<std::string> roomId;
    std::optional<bool> signalOverChannel;
    // Written only when set.
    std::optional<std::vector<IceServer>> iceServers;

    bool operator==(const IonSfuRoom &) const = default;
};

struct DisplayStatusFlags {
    std::optional<bool> moderator;
    std::optional<bool> authorize;

    bool operator==(const DisplayStatusFlags &) const = default;
};

// Carries nothing; a present "configuration" must be an object, written as {}.
struct DisplayConfiguration {
    bool operator==(const DisplayConfiguration &) const = default;
};

// ---- messages ----

class ChannelMessage
{
public:
    virtual ~ChannelMessage() = default;

    ChannelMessageType type() const { return m_type; }
    std::string_view action() const { return channelMessageAction(m_type); }

    // The sequence number; set by the channel client when it sends a message
    // and kept from the frame when one is read.
    std::optional<int64_t> seq;

    // True for the messages whose "ack" the sequencer consumes instead of
    // sequencing them (channel-connected, client-connected, heartbeat).
    virtual bool carriesAck() const { return false; }
    // The acknowledgement of such a message.
    virtual std::optional<int64_t> ack() const { return std::nullopt; }

    // The envelope, keys in wire order.
    ChannelJson toJson() const;
    // The compact text of the envelope.
    std::string toText() const;

    // Downcast by type; nullptr when the message is of another type.
    template <class T> const T *as() const
    {
        return m_type == T::messageType ? static_cast<const T *>(this) : nullptr;
    }

    virtual std::unique_ptr<ChannelMessage> clone() const = 0;

protected:
    explicit ChannelMessage(ChannelMessageType type) : m_type(type) {}
    virtual ChannelJson dataJson() const = 0;

private:
    ChannelMessageType m_type;
};

using ChannelMessagePtr = std::shared_ptr<const ChannelMessage>;

template <ChannelMessageType T, class Derived> class ChannelMessageOf : public ChannelMessage
{
public:
    static constexpr ChannelMessageType messageType = T;
    std::unique_ptr<ChannelMessage> clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived &>(*this));
    }

protected:
    ChannelMessageOf() : ChannelMessage(T) {}
};

#define QUORVEL_CHANNEL_MESSAGE(Name, TypeValue)                                                   \
    class Name final : public ChannelMessageOf<ChannelMessageType::TypeValue, Name>

QUORVEL_CHANNEL_MESSAGE(ChannelConnectedMessage, channelConnected)
{
public:
    std::optional<int64_t> heartbeatInterval; // milliseconds
    std::optional<int64_t> heartbeatTimeout;  // milliseconds
    std::optional<std::string> reconnectionToken;
    std::optional<int64_t> ackValue;

    bool carriesAck() const override { return true; }
    std::optional<int64_t> ack() const override { return ackValue; }

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(ClientConnectedMessage, clientConnected)
{
public:
    ClientConnectedMessage() = default;
    explicit ClientConnectedMessage(std::optional<int64_t> ack) : ackValue(ack) {}
    std::optional<int64_t> ackValue;

    bool carriesAck() const override { return true; }
    std::optional<int64_t> ack() const override { return ackValue; }

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(DisplayStatusMessage, displayStatus)
{
public:
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> platform;
    std::optional<DisplayConfiguration> configuration;
    std::optional<DisplayStatusFlags> status;

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(JoinDisplayMessage, joinDisplay)
{
public:
    std::optional<std::string> clientId;
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> platform;
    std::optional<JoinIntentType> intent;
    std::optional<bool> isConnectedViaModeratorMode;

protected:
    ChannelJson dataJson() const override;
};

// Messages whose only field is "sessionId".
template <ChannelMessageType T, class Derived>
class SessionOnlyMessage : public ChannelMessageOf<T, Derived>
{
public:
    std::optional<std::string> sessionId;

protected:
    ChannelJson dataJson() const override
    {
        ChannelJson data = ChannelJson::object();
        data["sessionId"] = sessionId ? ChannelJson(*sessionId) : ChannelJson();
        return data;
    }
};

#define QUORVEL_SESSION_MESSAGE(Name, TypeValue)                                                   \
    class Name final : public SessionOnlyMessage<ChannelMessageType::TypeValue, Name>              \
    {                                                                                              \
    public:                                                                                        \
        Name() = default;                                                                          \
        explicit Name(std::optional<std::string> id) { sessionId = std::move(id); }                \
    };

QUORVEL_SESSION_MESSAGE(StartPresentMessage, startPresent)
QUORVEL_SESSION_MESSAGE(PausePresentMessage, pausePresent)
QUORVEL_SESSION_MESSAGE(ResumePresentMessage, resumePresent)
QUORVEL_SESSION_MESSAGE(AllowPresentMessage, allowPresent)
QUORVEL_SESSION_MESSAGE(StartRemoteScreenMessage, startRemoteScreen)
QUORVEL_SESSION_MESSAGE(StopRemoteScreenMessage, stopRemoteScreen)
QUORVEL_SESSION_MESSAGE(InviteRemoteScreenMessage, inviteRemoteScreen)

QUORVEL_CHANNEL_MESSAGE(PresentAcceptedMessage, presentAccepted)
{
public:
    std::optional<std::string> sessionId;
    std::vector<IceServer> iceServers; // always written as a list

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(PresentRejectedMessage, presentRejected)
{
public:
    std::optional<std::string> sessionId;
    std::optional<MessageReason> reason;

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(StopPresentMessage, stopPresent)
{
public:
    std::optional<std::string> sessionId;
    std::optional<MessageReason> reason;

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(PresentSignalMessage, presentSignal)
{
public:
    std::optional<std::string> sessionId;
    std::optional<SignalMessageType> signalType; // "type" on the wire
    std::optional<std::string> sdp;
    std::optional<std::string> candidate;
    std::optional<std::string> sdpMid;
    std::optional<int64_t> sdpMLineIndex;

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(ChangePresentQualityMessage, changePresentQuality)
{
public:
    std::optional<std::string> sessionId;
    std::optional<PresentConstraints> constraints;

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(HeartbeatMessage, heartbeat)
{
public:
    HeartbeatMessage() = default;
    explicit HeartbeatMessage(std::optional<int64_t> ack) : ackValue(ack) {}
    std::optional<int64_t> ackValue;

    bool carriesAck() const override { return true; }
    std::optional<int64_t> ack() const override { return ackValue; }

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(ChannelClosedMessage, channelClosed)
{
public:
    ChannelClosedMessage() = default;
    explicit ChannelClosedMessage(std::optional<MessageReason> r) : reason(std::move(r)) {}
    std::optional<MessageReason> reason; // its code is a ChannelCloseCode index

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(RemoteScreenStatusMessage, remoteScreenStatus)
{
public:
    std::optional<std::string> sessionId;
    std::optional<RemoteScreenStatus> status;

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(RemoteScreenInfoMessage, remoteScreenInfo)
{
public:
    std::optional<std::string> sessionId;
    std::optional<IonSfuRoom> ionSfuRoom;

protected:
    ChannelJson dataJson() const override;
};

// Every field is required.
QUORVEL_CHANNEL_MESSAGE(MulticastInfoMessage, multicastInfo)
{
public:
    std::string sessionId;
    std::string ip;
    int64_t videoPort = 0;
    int64_t audioPort = 0;
    int64_t ssrc = 0;
    std::string keyHex;
    std::string saltHex;
    int64_t videoRoc = 0;
    int64_t audioRoc = 0;

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(JoinDisplayRejectedMessage, joinDisplayRejected)
{
public:
    std::optional<MessageReason> reason;

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(RemoteScreenSignalMessage, remoteScreenSignal)
{
public:
    std::optional<std::string> sessionId;
    std::optional<std::string> signal; // one SFU signalling text

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(InviteDisplayGroupMessage, inviteDisplayGroup)
{
public:
    std::optional<std::string> hostId;
    std::optional<std::string> hostName;
    std::optional<std::string> displayCode;
    std::optional<std::string> sessionId;

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(InviteDisplayGroupResultMessage, inviteDisplayGroupResult)
{
public:
    std::optional<std::string> status;

protected:
    ChannelJson dataJson() const override;
};

QUORVEL_CHANNEL_MESSAGE(StopDisplayGroupMessage, stopDisplayGroup)
{
public:
    std::optional<std::string> sessionId;
    std::optional<std::string> reason; // plain text

protected:
    ChannelJson dataJson() const override;
};

#undef QUORVEL_CHANNEL_MESSAGE
#undef QUORVEL_SESSION_MESSAGE

// ---- reading ----

using ChannelMessageReader = std::unique_ptr<ChannelMessage> (*)(const ChannelJson &envelope);

// Readers by type index.
extern const std::array<ChannelMessageReader, channelMessageTypeCount> channelMessageReaders;

// nullptr for an action that is not in the catalogue; throws
// ChannelMessageError when the object breaks the reading rules.
std::unique_ptr<ChannelMessage> parseChannelMessage(const ChannelJson &object);

// Decodes a frame's text into JSON. Throws ChannelMessageError ("Invalid
// JSON: " and the reason) for text that is not JSON or whose arrays and
// objects nest deeper than kMaxJsonDepth (base/json_depth.h) levels.
ChannelJson decodeChannelFrame(std::string_view text);

// Decodes a frame's text and parses it. Throws ChannelMessageError for text
// that is not a JSON object as well.
std::unique_ptr<ChannelMessage> parseChannelFrame(std::string_view text);

// The compact encoding used for frames.
std::string writeChannelFrame(const ChannelJson &json);

} // namespace quorvel
