/*
 * Builds the SFU's JSON texts and routes the ones that come back. A join or offer passes through
 * request(), which stamps an id, stores the reply handler with a timer in m_pending and sends the
 * text; answer and trickle are sent without an id and expect nothing back. Received texts enter at
 * onMessage, which checks and parses them, and handle() then passes them to a handler, a pending
 * request or the message signal. A pending entry ends in one of three ways: its reply, its timer
 * or close().
 */
#include "common/sfu_signal.h"

#include "base/json_depth.h"
#include "base/logging.h"
#include "base/masking.h"

#include <QTimer>
#include <QUuid>

#include <stdexcept>

namespace quorvel {

using Json = nlohmann::ordered_json;

namespace {

QString fromStd(const std::string &text) { return QString::fromStdString(text); }

std::string toStd(const QString &text) { return text.toStdString(); }

// A key that must be a string when present.
std::optional<QString> stringAt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a string");
    return fromStd(it->get<std::string>());
}

// Returns a reference into `object`, so the caller must keep that object alive while using the
// result.
const Json &objectAt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        throw std::invalid_argument(std::string("\"") + key + "\" is not an object");
    return *it;
}

} // namespace

Json sfuDescriptionJson(const SfuDescription &description)
{
    return Json{{"sdp", toStd(description.sdp)}, {"type", toStd(description.type)}};
}

SfuDescription sfuDescriptionOf(const Json &object)
{
    if (!object.is_object())
        throw std::invalid_argument("a description is not an object");
    // A missing sdp or type reads as empty text instead of rejecting the description.
    return SfuDescription{stringAt(object, "sdp").value_or(QString()), stringAt(object, "type").value_or(QString())};
}

SfuSignal::SfuSignal(QObject *parent) : QObject(parent)
{
    m_newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

// Timers still pending are children of this object, so QObject deletes them.
SfuSignal::~SfuSignal() = default;

void SfuSignal::close()
{
    // Deleting a timer cancels its timeout, so no onerror can follow for a dropped request. The
    // reply handlers are destroyed without being called.
    for (auto &[id, pending] : m_pending)
        delete pending.timer;
    m_pending.clear();
}

void SfuSignal::fail(const QString &why)
{
    if (onerror)
        onerror(why);
}

void SfuSignal::sendText(const QString &text)
{
    transmit(text);
    // Logged only after transmit returns, and always through the masking, since these texts can
    // carry session secrets.
    appLogger().info(QStringLiteral("Sent ") + maskChannelSecrets(text));
}

void SfuSignal::request(Json request, Reply reply)
{
    const QString id = m_newId();
    // ordered_json keeps insertion order, so the id comes last, after method and params.
    request["id"] = toStd(id);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // The lambda looks the request up again by id instead of holding the entry, so it does nothing
    // if the entry is already gone.
    QObject::connect(timer, &QTimer::timeout, this, [this, id] {
        const auto it = m_pending.find(id);
        if (it == m_pending.end())
            return;
        const QString method = it->second.timer->property("method").toString();
        // The timer is emitting this very timeout, so it must not be deleted directly here. The
        // method name is read from it beforehand, for the log.
        it->second.timer->deleteLater();
        m_pending.erase(it);
        appLogger().warning(QStringLiteral("SFU request ") + method + QStringLiteral(" ") + id +
                            QStringLiteral(" got no reply in time"));
        // Called last, when the entry is already out of the map, so an onerror handler that calls
        // close() does not meet this timer again.
        fail(QStringLiteral("request timed out"));
    });
    timer->setProperty("method", fromStd(request.value("method", std::string())));
    // The entry is stored and its timer started before the text goes out, so a reply arriving
    // during transmit already finds its request.
    m_pending[id] = Pending{std::move(reply), timer};
    timer->start(m_requestTimeout);
    sendText(fromStd(request.dump()));
}

void SfuSignal::join(const QString &sid, const QString &uid, const SfuDescription &offer, Reply reply)
{
    Json join{{"method", "join"},
              {"params", {{"sid", toStd(sid)}, {"uid", toStd(uid)}, {"offer", sfuDescriptionJson(offer)}}}};
    request(std::move(join), std::move(reply));
}

void SfuSignal::offer(const SfuDescription &description, Reply reply)
{
    request(Json{{"method", "offer"}, {"params", {{"desc", sfuDescriptionJson(description)}}}}, std::move(reply));
}

void SfuSignal::answer(const SfuDescription &description)
{
    sendText(fromStd(Json{{"method", "answer"}, {"params", {{"desc", sfuDescriptionJson(description)}}}}.dump()));
}

void SfuSignal::trickle(const SfuCandidate &candidate, int target)
{
    // A missing sdpMid or sdpMLineIndex is sent as an explicit null, so both keys are present in
    // each candidate.
    Json entry{{"candidate", toStd(candidate.candidate)},
               {"sdpMid", candidate.sdpMid ? Json(toStd(*candidate.sdpMid)) : Json()},
               {"sdpMLineIndex", candidate.sdpMLineIndex ? Json(*candidate.sdpMLineIndex) : Json()}};
    sendText(fromStd(Json{{"method", "trickle"}, {"params", {{"target", target}, {"candidate", entry}}}}.dump()));
}

void SfuSignal::onMessage(const QString &text)
{
    appLogger().info(QStringLiteral("Received ") + maskSecretsAndCut(text, kMaxLoggedChars));
    try {
        // The limit counts UTF-8 bytes, not QString characters: 262144 bytes pass, one more is
        // refused. Size and nesting are both checked before parsing, so an oversized or too deep
        // text never becomes a JSON tree.
        const std::string utf8 = text.toStdString();
        if (utf8.size() > size_t(kMaxTextBytes))
            throw std::invalid_argument("text longer than " + std::to_string(kMaxTextBytes) + " bytes");
        if (!jsonDepthWithin(utf8))
            throw std::invalid_argument(jsonTooDeepText());
        const Json object = Json::parse(utf8);
        if (!object.is_object())
            throw std::invalid_argument("not a JSON object");
        handle(object);
    } catch (const std::exception &e) {
        appLogger().severe(QStringLiteral("onmessage: err => ") + maskChannelSecrets(QString::fromUtf8(e.what())));
    }
}

void SfuSignal::handle(const Json &object)
{
    const bool hasMethod = object.contains("method");
    if (!hasMethod && !object.contains("result")) {
        const auto error = object.find("error");
        if (error != object.end() && error->is_object()) {
            const auto code = error->find("code");
            const auto message = error->find("message");
            // The code and message may be of any JSON type: strings are used as they are, others
            // are dumped, and a missing one reads "null".
            const QString codeText = code == error->end() ? QStringLiteral("null")
                : code->is_string()                      ? fromStd(code->get<std::string>())
                                                         : fromStd(code->dump());
            const QString messageText = message == error->end() ? QStringLiteral("null")
                : message->is_string()                           ? fromStd(message->get<std::string>())
                                                                 : fromStd(message->dump());
            appLogger().severe(QStringLiteral("error: code => ") + codeText + QStringLiteral(", message => ") +
                               maskChannelSecrets(messageText));
        }
        return;
    }
    // Without a method the optional is empty and equals neither name below, so a plain reply falls
    // through to the id lookup.
    const std::optional<QString> method = hasMethod ? stringAt(object, "method") : std::nullopt;
    if (method == QLatin1String("offer")) {
        const SfuDescription description = sfuDescriptionOf(objectAt(object, "params"));
        if (onnegotiate)
            onnegotiate(description);
        return;
    }
    if (method == QLatin1String("trickle")) {
        const Json &params = objectAt(object, "params");
        const Json &entry = objectAt(params, "candidate");
        const auto target = params.find("target");
        if (target == params.end() || !target->is_number_integer())
            throw std::invalid_argument("\"target\" is not an integer");
        SfuCandidate candidate;
        candidate.candidate = stringAt(entry, "candidate").value_or(QString());
        candidate.sdpMid = stringAt(entry, "sdpMid");
        const auto index = entry.find("sdpMLineIndex");
        if (index != entry.end() && !index->is_null()) {
            if (!index->is_number_integer() || index->get<int64_t>() < 0 || index->get<int64_t>() > 1024)
                throw std::invalid_argument("\"sdpMLineIndex\" is not a small integer");
            candidate.sdpMLineIndex = index->get<int>();
        }
        // The target is checked before ontrickle runs, so a candidate with a target of 2 is
        // dropped whole.
        const int64_t targetValue = target->get<int64_t>();
        if (targetValue < 0 || targetValue > 1)
            throw std::invalid_argument("\"target\" is neither 0 nor 1");
        if (ontrickle)
            ontrickle(candidate, int(targetValue));
        return;
    }
    // Replies complete their request by id; anything else is published.
    const std::optional<QString> id = object.contains("id") && object["id"].is_string()
        ? std::optional<QString>(fromStd(object["id"].get<std::string>()))
        : std::nullopt;
    if (id && object.contains("result")) {
        const auto it = m_pending.find(*id);
        if (it != m_pending.end()) {
            // Converted before the entry is touched: a malformed result throws here and leaves the
            // request pending, to be ended by its timer.
            const SfuDescription description = sfuDescriptionOf(object["result"]);
            // Moved out because erasing the entry destroys it; with the map settled first, the
            // handler may start another request or call close().
            Reply reply = std::move(it->second.reply);
            delete it->second.timer;
            m_pending.erase(it);
            if (reply)
                reply(description);
        }
    }
    // Completed replies are published too, after their handler has run, as are replies whose id
    // matches no pending request.
    Q_EMIT message(object);
}

} // namespace quorvel
