#include "common/channel_message.h"

#include "base/json_depth.h"

#include <limits>

namespace quorvel {

const std::array<std::string_view, channelMessageTypeCount> channelMessageActions = {
    "channel-connected",
    "client-connected",
    "display-status",
    "join-display",
    "start-present",
    "present-accepted",
    "present-rejected",
    "stop-present",
    "pause-present",
    "resume-present",
    "present-signal",
    "change-present-quality",
    "allow-present",
    "heartbeat",
    "channel-closed",
    "start-remote-screen",
    "stop-remote-screen",
    "remote-screen-status",
    "remote-screen-info",
    "multicast-info",
    "join-display-rejected",
    "remote-screen-signal",
    "invite-display-group",
    "invite-display-group-result",
    "invite-remote-screen",
    "stop-display-group",
};

ChannelMessageType channelMessageTypeFromAction(std::string_view action)
{
    for (int i = 0; i < channelMessageTypeCount; ++i) {
        if (channelMessageActions[i] == action)
            return static_cast<ChannelMessageType>(i);
    }
    return ChannelMessageType::unknown;
}

std::string_view channelMessageAction(ChannelMessageType type)
{
    const int index = static_cast<int>(type);
    if (index < 0 || index >= channelMessageTypeCount)
        return {};
    return channelMessageActions[index];
}

namespace {

constexpr std::array<std::string_view, 3> signalTypeNames = {"offer", "answer", "candidate"};
constexpr std::array<std::string_view, 3> remoteScreenStatusNames = {"accepted", "rejected",
                                                                     "kicked"};
constexpr std::array<std::string_view, 2> joinIntentNames = {"present", "remoteScreen"};
constexpr std::array<std::string_view, 10> closeCodeNames = {
    "close",        "remoteClose",        "instanceNotFound",  "authenticationError",
    "networkError", "heartbeatTimeout",   "remoteUnknown",     "invalidDisplayCode",
    "rateLimitExceeded", "authenticationRequired"};

[[noreturn]] void fail(const std::string &message) { throw ChannelMessageError(message); }

// The value of a key, or nullptr when the key is absent or null.
const ChannelJson *present(const ChannelJson &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] void wrongType(const char *key, const char *expected)
{
    fail(std::string("Invalid value for \"") + key + "\": expected " + expected);
}

std::optional<std::string> optString(const ChannelJson &object, const char *key)
{
    const ChannelJson *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "a string");
    return value->get<std::string>();
}

int64_t toInteger(const ChannelJson &value, const char *key)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            wrongType(key, "a 64-bit integer");
        return static_cast<int64_t>(v);
    }
    if (value.is_number_integer())
        return value.get<int64_t>();
    wrongType(key, "an integer");
}

std::optional<int64_t> optInt(const ChannelJson &object, const char *key)
{
    const ChannelJson *value = present(object, key);
    if (!value)
        return std::nullopt;
    return toInteger(*value, key);
}

std::optional<bool> optBool(const ChannelJson &object, const char *key)
{
    const ChannelJson *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongType(key, "a bool");
    return value->get<bool>();
}

std::string reqString(const ChannelJson &object, const char *key)
{
    auto value = optString(object, key);
    if (!value)
        fail(std::string("Missing required key \"") + key + "\"");
    return *value;
}

int64_t reqInt(const ChannelJson &object, const char *key)
{
    auto value = optInt(object, key);
    if (!value)
        fail(std::string("Missing required key \"") + key + "\"");
    return *value;
}

const ChannelJson *optObject(const ChannelJson &object, const char *key)
{
    const ChannelJson *value = present(object, key);
    if (value && !value->is_object())
        wrongType(key, "an object");
    return value;
}

const ChannelJson *optList(const ChannelJson &object, const char *key)
{
    const ChannelJson *value = present(object, key);
    if (value && !value->is_array())
        wrongType(key, "a list");
    return value;
}

template <class E, size_t N>
std::optional<E> optEnum(const ChannelJson &object, const char *key,
                         const std::array<std::string_view, N> &names, const char *errorPrefix)
{
    auto text = optString(object, key);
    if (!text)
        return std::nullopt;
    for (size_t i = 0; i < N; ++i) {
        if (names[i] == *text)
            return static_cast<E>(i);
    }
    fail(errorPrefix + *text);
}

// The text form of one "urls" element: a text as it is, a number as its
// decimal text. Anything else is refused.
std::string textForm(const ChannelJson &value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (!value.is_number())
        wrongType("urls", "a list of texts");
    return writeChannelFrame(value);
}

MessageReason readReason(const ChannelJson &object)
{
    return MessageReason{reqInt(object, "code"), optString(object, "text")};
}

std::optional<MessageReason> optReason(const ChannelJson &data, const char *key)
{
    const ChannelJson *value = optObject(data, key);
    if (!value)
        return std::nullopt;
    return readReason(*value);
}

IceServer readIceServer(const ChannelJson &value)
{
    if (!value.is_object())
        fail("Invalid IceServer: expected an object");
    IceServer server;
    server.username = optString(value, "username");
    server.credential = optString(value, "credential");
    const ChannelJson *urls = optList(value, "urls");
    if (!urls)
        fail("Missing required key \"urls\"");
    for (const auto &url : *urls)
        server.urls.push_back(textForm(url));
    return server;
}

std::optional<std::vector<IceServer>> optIceServers(const ChannelJson &object, const char *key)
{
    const ChannelJson *list = optList(object, key);
    if (!list)
        return std::nullopt;
    std::vector<IceServer> servers;
    for (const auto &entry : *list)
        servers.push_back(readIceServer(entry));
    return servers;
}

template <class T> ChannelJson orNull(const std::optional<T> &value)
{
    return value ? ChannelJson(*value) : ChannelJson();
}

ChannelJson writeReason(const std::optional<MessageReason> &reason)
{
    if (!reason)
        return nullptr;
    ChannelJson out = ChannelJson::object();
    out["code"] = reason->code;
    out["text"] = orNull(reason->text);
    return out;
}

ChannelJson writeIceServers(const std::vector<IceServer> &servers)
{
    ChannelJson list = ChannelJson::array();
    for (const auto &server : servers) {
        ChannelJson out = ChannelJson::object();
        out["username"] = orNull(server.username);
        out["credential"] = orNull(server.credential);
        out["urls"] = server.urls;
        list.push_back(std::move(out));
    }
    return list;
}

template <class E> ChannelJson enumOrNull(const std::optional<E> &value)
{
    return value ? ChannelJson(std::string(enumName(*value))) : ChannelJson();
}

// Checks the envelope and gives the data object.
const ChannelJson &envelopeData(const ChannelJson &envelope, ChannelMessage &message)
{
    message.seq = optInt(envelope, "seq");
    const auto it = envelope.find("data");
    if (it == envelope.end() || !it->is_object())
        fail("Invalid message: \"data\" must be an object");
    return *it;
}

template <class T> std::unique_ptr<ChannelMessage> readSessionOnly(const ChannelJson &envelope)
{
    auto message = std::make_unique<T>();
    const ChannelJson &data = envelopeData(envelope, *message);
    message->sessionId = optString(data, "sessionId");
    return message;
}

template <class T> std::unique_ptr<ChannelMessage> readAckOnly(const ChannelJson &envelope)
{
    auto message = std::make_unique<T>();
    const ChannelJson &data = envelopeData(envelope, *message);
    message->ackValue = optInt(data, "ack");
    return message;
}

std::unique_ptr<ChannelMessage> readChannelConnected(const ChannelJson &envelope)
{
    auto m = std::make_unique<ChannelConnectedMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->heartbeatInterval = optInt(data, "heartbeatInterval");
    m->heartbeatTimeout = optInt(data, "heartbeatTimeout");
    m->reconnectionToken = optString(data, "reconnectionToken");
    m->ackValue = optInt(data, "ack");
    return m;
}

std::unique_ptr<ChannelMessage> readDisplayStatus(const ChannelJson &envelope)
{
    auto m = std::make_unique<DisplayStatusMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->name = optString(data, "name");
    m->version = optString(data, "version");
    m->platform = optString(data, "platform");
    if (optObject(data, "configuration"))
        m->configuration = DisplayConfiguration{};
    if (const ChannelJson *status = optObject(data, "status"))
        m->status = DisplayStatusFlags{optBool(*status, "moderator"), optBool(*status, "authorize")};
    return m;
}

std::unique_ptr<ChannelMessage> readJoinDisplay(const ChannelJson &envelope)
{
    auto m = std::make_unique<JoinDisplayMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->clientId = optString(data, "clientId");
    m->name = optString(data, "name");
    m->version = optString(data, "version");
    m->platform = optString(data, "platform");
    m->intent = optEnum<JoinIntentType>(data, "intent", joinIntentNames,
                                        "Invalid JoinIntentType string: ");
    m->isConnectedViaModeratorMode = optBool(data, "isConnectedViaModeratorMode");
    return m;
}

std::unique_ptr<ChannelMessage> readPresentAccepted(const ChannelJson &envelope)
{
    auto m = std::make_unique<PresentAcceptedMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->sessionId = optString(data, "sessionId");
    m->iceServers = optIceServers(data, "iceServers").value_or(std::vector<IceServer>{});
    return m;
}

template <class T> std::unique_ptr<ChannelMessage> readSessionReason(const ChannelJson &envelope)
{
    auto m = std::make_unique<T>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->sessionId = optString(data, "sessionId");
    m->reason = optReason(data, "reason");
    return m;
}

std::unique_ptr<ChannelMessage> readPresentSignal(const ChannelJson &envelope)
{
    auto m = std::make_unique<PresentSignalMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->sessionId = optString(data, "sessionId");
    m->signalType = optEnum<SignalMessageType>(data, "type", signalTypeNames,
                                               "Invalid SdpType string: ");
    m->sdp = optString(data, "sdp");
    m->candidate = optString(data, "candidate");
    m->sdpMid = optString(data, "sdpMid");
    m->sdpMLineIndex = optInt(data, "sdpMLineIndex");
    return m;
}

std::unique_ptr<ChannelMessage> readChangePresentQuality(const ChannelJson &envelope)
{
    auto m = std::make_unique<ChangePresentQualityMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->sessionId = optString(data, "sessionId");
    if (const ChannelJson *c = optObject(data, "constraints")) {
        m->constraints = PresentConstraints{optInt(*c, "frameRate"), optInt(*c, "width"),
                                            optInt(*c, "height"),
                                            optInt(*c, "decodeHeightLimit").value_or(0)};
    }
    return m;
}

std::unique_ptr<ChannelMessage> readChannelClosed(const ChannelJson &envelope)
{
    auto m = std::make_unique<ChannelClosedMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->reason = optReason(data, "reason");
    return m;
}

std::unique_ptr<ChannelMessage> readRemoteScreenStatus(const ChannelJson &envelope)
{
    auto m = std::make_unique<RemoteScreenStatusMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->sessionId = optString(data, "sessionId");
    m->status = optEnum<RemoteScreenStatus>(data, "status", remoteScreenStatusNames,
                                            "Invalid RemoteScreenStatus string: ");
    return m;
}

std::unique_ptr<ChannelMessage> readRemoteScreenInfo(const ChannelJson &envelope)
{
    auto m = std::make_unique<RemoteScreenInfoMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->sessionId = optString(data, "sessionId");
    if (const ChannelJson *room = optObject(data, "ionSfuRoom")) {
        m->ionSfuRoom = IonSfuRoom{optString(*room, "url"), optString(*room, "roomId"),
                                   optBool(*room, "signalOverChannel"),
                                   optIceServers(*room, "iceServers")};
    }
    return m;
}

std::unique_ptr<ChannelMessage> readMulticastInfo(const ChannelJson &envelope)
{
    auto m = std::make_unique<MulticastInfoMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->sessionId = reqString(data, "sessionId");
    m->ip = reqString(data, "ip");
    m->videoPort = reqInt(data, "videoPort");
    m->audioPort = reqInt(data, "audioPort");
    m->ssrc = reqInt(data, "ssrc");
    m->keyHex = reqString(data, "keyHex");
    m->saltHex = reqString(data, "saltHex");
    m->videoRoc = reqInt(data, "videoRoc");
    m->audioRoc = reqInt(data, "audioRoc");
    return m;
}

std::unique_ptr<ChannelMessage> readJoinDisplayRejected(const ChannelJson &envelope)
{
    auto m = std::make_unique<JoinDisplayRejectedMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->reason = optReason(data, "reason");
    return m;
}

std::unique_ptr<ChannelMessage> readRemoteScreenSignal(const ChannelJson &envelope)
{
    auto m = std::make_unique<RemoteScreenSignalMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->sessionId = optString(data, "sessionId");
    m->signal = optString(data, "signal");
    return m;
}

std::unique_ptr<ChannelMessage> readInviteDisplayGroup(const ChannelJson &envelope)
{
    auto m = std::make_unique<InviteDisplayGroupMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->hostId = optString(data, "hostId");
    m->hostName = optString(data, "hostName");
    m->displayCode = optString(data, "displayCode");
    m->sessionId = optString(data, "sessionId");
    return m;
}

std::unique_ptr<ChannelMessage> readInviteDisplayGroupResult(const ChannelJson &envelope)
{
    auto m = std::make_unique<InviteDisplayGroupResultMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->status = optString(data, "status");
    return m;
}

std::unique_ptr<ChannelMessage> readStopDisplayGroup(const ChannelJson &envelope)
{
    auto m = std::make_unique<StopDisplayGroupMessage>();
    const ChannelJson &data = envelopeData(envelope, *m);
    m->sessionId = optString(data, "sessionId");
    m->reason = optString(data, "reason");
    return m;
}

} // namespace

const std::array<ChannelMessageReader, channelMessageTypeCount> channelMessageReaders = {
    readChannelConnected,
    readAckOnly<ClientConnectedMessage>,
    readDisplayStatus,
    readJoinDisplay,
    readSessionOnly<StartPresentMessage>,
    readPresentAccepted,
    readSessionReason<PresentRejectedMessage>,
    readSessionReason<StopPresentMessage>,
    readSessionOnly<PausePresentMessage>,
    readSessionOnly<ResumePresentMessage>,
    readPresentSignal,
    readChangePresentQuality,
    readSessionOnly<AllowPresentMessage>,
    readAckOnly<HeartbeatMessage>,
    readChannelClosed,
    readSessionOnly<StartRemoteScreenMessage>,
    readSessionOnly<StopRemoteScreenMessage>,
    readRemoteScreenStatus,
    readRemoteScreenInfo,
    readMulticastInfo,
    readJoinDisplayRejected,
    readRemoteScreenSignal,
    readInviteDisplayGroup,
    readInviteDisplayGroupResult,
    readSessionOnly<InviteRemoteScreenMessage>,
    readStopDisplayGroup,
};

std::string_view enumName(SignalMessageType value)
{
    return signalTypeNames[static_cast<size_t>(value)];
}
std::string_view enumName(RemoteScreenStatus value)
{
    return remoteScreenStatusNames[static_cast<size_t>(value)];
}
std::string_view enumName(JoinIntentType value)
{
    return joinIntentNames[static_cast<size_t>(value)];
}
std::string_view closeCodeName(ChannelCloseCode code)
{
    return closeCodeNames[static_cast<size_t>(code)];
}

MessageReason stopReason::make(int64_t code)
{
    switch (code) {
    case userStop:
        return {code, "user trigger stop present"};
    case makeCallFailed:
        return {code, "Make call failed"};
    case streamInterrupted:
        return {code, "Stream interrupted"};
    case stopFromPeer:
        return {code, "Get stop present from peer"};
    case touchStopWhilePaused:
        return {code, "Touch stop when touch back"};
    default:
        return {code, std::nullopt};
    }
}

MessageReason CloseReason::toMessageReason() const
{
    return MessageReason{static_cast<int64_t>(code), text};
}

CloseReason CloseReason::fromMessageReason(const std::optional<MessageReason> &reason)
{
    if (!reason)
        return CloseReason{ChannelCloseCode::remoteClose, std::nullopt};
    ChannelCloseCode code = ChannelCloseCode::remoteUnknown;
    if (reason->code >= 0 && reason->code <= static_cast<int64_t>(ChannelCloseCode::authenticationRequired))
        code = static_cast<ChannelCloseCode>(reason->code);
    if (code == ChannelCloseCode::close)
        code = ChannelCloseCode::remoteClose;
    return CloseReason{code, reason->text};
}

// ---- writing ----

ChannelJson ChannelMessage::toJson() const
{
    ChannelJson envelope = ChannelJson::object();
    envelope["action"] = std::string(action());
    if (seq)
        envelope["seq"] = *seq;
    envelope["data"] = dataJson();
    return envelope;
}

std::string ChannelMessage::toText() const { return writeChannelFrame(toJson()); }

std::string writeChannelFrame(const ChannelJson &json)
{
    // Invalid UTF-8 cannot come from our own strings, but a received value is
    // written back as it came: replace rather than throw.
    return json.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

ChannelJson ChannelConnectedMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["heartbeatInterval"] = orNull(heartbeatInterval);
    data["heartbeatTimeout"] = orNull(heartbeatTimeout);
    data["reconnectionToken"] = orNull(reconnectionToken);
    data["ack"] = orNull(ackValue);
    return data;
}

ChannelJson ClientConnectedMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["ack"] = orNull(ackValue);
    return data;
}

ChannelJson HeartbeatMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["ack"] = orNull(ackValue);
    return data;
}

ChannelJson DisplayStatusMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["name"] = orNull(name);
    data["version"] = orNull(version);
    data["platform"] = orNull(platform);
    data["configuration"] = configuration ? ChannelJson::object() : ChannelJson();
    if (status) {
        ChannelJson flags = ChannelJson::object();
        flags["moderator"] = orNull(status->moderator);
        flags["authorize"] = orNull(status->authorize);
        data["status"] = std::move(flags);
    } else {
        data["status"] = nullptr;
    }
    return data;
}

ChannelJson JoinDisplayMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["clientId"] = orNull(clientId);
    data["name"] = orNull(name);
    data["version"] = orNull(version);
    data["platform"] = orNull(platform);
    data["intent"] = enumOrNull(intent);
    data["isConnectedViaModeratorMode"] = orNull(isConnectedViaModeratorMode);
    return data;
}

ChannelJson PresentAcceptedMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["sessionId"] = orNull(sessionId);
    data["iceServers"] = writeIceServers(iceServers);
    return data;
}

ChannelJson PresentRejectedMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["sessionId"] = orNull(sessionId);
    data["reason"] = writeReason(reason);
    return data;
}

ChannelJson StopPresentMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["sessionId"] = orNull(sessionId);
    data["reason"] = writeReason(reason);
    return data;
}

ChannelJson PresentSignalMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["sessionId"] = orNull(sessionId);
    data["type"] = enumOrNull(signalType);
    data["sdp"] = orNull(sdp);
    data["candidate"] = orNull(candidate);
    data["sdpMid"] = orNull(sdpMid);
    data["sdpMLineIndex"] = orNull(sdpMLineIndex);
    return data;
}

ChannelJson ChangePresentQualityMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["sessionId"] = orNull(sessionId);
    if (constraints) {
        ChannelJson c = ChannelJson::object();
        c["frameRate"] = orNull(constraints->frameRate);
        c["width"] = orNull(constraints->width);
        c["height"] = orNull(constraints->height);
        c["decodeHeightLimit"] = constraints->decodeHeightLimit;
        data["constraints"] = std::move(c);
    } else {
        data["constraints"] = nullptr;
    }
    return data;
}

ChannelJson ChannelClosedMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["reason"] = writeReason(reason);
    return data;
}

ChannelJson RemoteScreenStatusMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["sessionId"] = orNull(sessionId);
    data["status"] = enumOrNull(status);
    return data;
}

ChannelJson RemoteScreenInfoMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["sessionId"] = orNull(sessionId);
    if (ionSfuRoom) {
        ChannelJson room = ChannelJson::object();
        room["url"] = orNull(ionSfuRoom->url);
        room["roomId"] = orNull(ionSfuRoom->roomId);
        room["signalOverChannel"] = orNull(ionSfuRoom->signalOverChannel);
        if (ionSfuRoom->iceServers)
            room["iceServers"] = writeIceServers(*ionSfuRoom->iceServers);
        data["ionSfuRoom"] = std::move(room);
    } else {
        data["ionSfuRoom"] = nullptr;
    }
    return data;
}

ChannelJson MulticastInfoMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["sessionId"] = sessionId;
    data["ip"] = ip;
    data["videoPort"] = videoPort;
    data["audioPort"] = audioPort;
    data["ssrc"] = ssrc;
    data["keyHex"] = keyHex;
    data["saltHex"] = saltHex;
    data["videoRoc"] = videoRoc;
    data["audioRoc"] = audioRoc;
    return data;
}

ChannelJson JoinDisplayRejectedMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["reason"] = writeReason(reason);
    return data;
}

ChannelJson RemoteScreenSignalMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["sessionId"] = orNull(sessionId);
    data["signal"] = orNull(signal);
    return data;
}

ChannelJson InviteDisplayGroupMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["hostId"] = orNull(hostId);
    data["hostName"] = orNull(hostName);
    data["displayCode"] = orNull(displayCode);
    data["sessionId"] = orNull(sessionId);
    return data;
}

ChannelJson InviteDisplayGroupResultMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["status"] = orNull(status);
    return data;
}

ChannelJson StopDisplayGroupMessage::dataJson() const
{
    ChannelJson data = ChannelJson::object();
    data["sessionId"] = orNull(sessionId);
    data["reason"] = orNull(reason);
    return data;
}

// ---- reading ----

std::unique_ptr<ChannelMessage> parseChannelMessage(const ChannelJson &object)
{
    if (!object.is_object())
        fail("Invalid message: not a JSON object");
    const auto action = object.find("action");
    if (action == object.end() || !action->is_string())
        fail("Invalid message: \"action\" must be a string");
    const ChannelMessageType type = channelMessageTypeFromAction(action->get_ref<const std::string &>());
    if (type == ChannelMessageType::unknown)
        return nullptr;
    return channelMessageReaders[static_cast<size_t>(type)](object);
}

ChannelJson decodeChannelFrame(std::string_view text)
{
    if (!jsonDepthWithin(text))
        fail("Invalid JSON: " + jsonTooDeepText());
    try {
        return ChannelJson::parse(text);
    } catch (const ChannelJson::exception &e) {
        fail(std::string("Invalid JSON: ") + e.what());
    }
}

std::unique_ptr<ChannelMessage> parseChannelFrame(std::string_view text)
{
    return parseChannelMessage(decodeChannelFrame(text));
}

} // namespace quorvel
