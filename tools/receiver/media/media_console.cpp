/*
 * Turns split console words into calls on a MediaAnswerer. runMediaCommand() handles the
 * statistics, quality and stop commands itself and passes other words to runTouchCommand(), whose
 * final false also covers unknown commands. Word counts and numbers are checked before anything is
 * sent, so a malformed command has no partial effect.
 */
#include "receiver/media/media_console.h"

#include "receiver/media/media_answerer.h"

#include <map>
#include <optional>

namespace quorvel::receiver {

namespace {

// "<id>:<x>,<y>"
std::optional<TouchPoint> touchPointOf(const QString &word)
{
    // value(1) gives an empty string when there is no colon, so the sizes can be tested after both
    // splits. "3:0.25,0.5" yields id 3 at 0.25, 0.5; "3:0.25" has one coordinate and is refused.
    const QStringList idAndPlace = word.split(QLatin1Char(':'));
    const QStringList place = idAndPlace.value(1).split(QLatin1Char(','));
    if (idAndPlace.size() != 2 || place.size() != 2)
        return std::nullopt;
    bool ok[3] = {};
    TouchPoint point{idAndPlace[0].toUInt(&ok[0]), place[0].toFloat(&ok[1]), place[1].toFloat(&ok[2])};
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    return point;
}

bool runTouchCommand(MediaAnswerer &answerer, const QStringList &words)
{
    const QString command = words.value(0);
    if (command == QLatin1String("touch") && words.size() >= 3) {
        static const std::map<QString, TouchType> types{{QStringLiteral("start"), TouchType::start},
                                                        {QStringLiteral("move"), TouchType::move},
                                                        {QStringLiteral("end"), TouchType::end},
                                                        {QStringLiteral("cancel"), TouchType::cancel}};
        const auto type = types.find(words[1]);
        if (type == types.end())
            return false;
        QList<TouchPoint> points;
        // One unreadable point rejects the whole command, so a touch message does not go out with
        // fingers missing.
        for (int i = 2; i < words.size(); ++i) {
            const auto point = touchPointOf(words[i]);
            if (!point)
                return false;
            points << *point;
        }
        return answerer.sendTouch(touchEventMessage(type->second, points));
    }
    if (command == QLatin1String("key") && words.size() == 3) {
        bool ok = false;
        // Base 0 accepts C notation: "0x1f" and "31" give the same code, and a leading zero means
        // octal.
        const uint32_t code = words[1].toUInt(&ok, 0);
        const bool down = words[2] == QLatin1String("down");
        // The checks short-circuit, so nothing is sent unless the code parsed and the last word is
        // "down" or "up".
        return ok && (down || words[2] == QLatin1String("up")) && answerer.sendTouch(keyEventMessage(down, code));
    }
    if (command == QLatin1String("drag") && (words.size() == 5 || words.size() == 6)) {
        // The flags start as true so that an omitted move count passes the test below: with five
        // words ok[4] stays untouched and moves is 20.
        bool ok[5] = {true, true, true, true, true};
        const float x0 = words[1].toFloat(&ok[0]), y0 = words[2].toFloat(&ok[1]);
        const float x1 = words[3].toFloat(&ok[2]), y1 = words[4].toFloat(&ok[3]);
        const int moves = words.size() == 6 ? words[5].toInt(&ok[4]) : 20;
        // sendDrag() returns nothing, so a closed channel has to be detected here for the command
        // to report failure.
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || !ok[4]
            || !answerer.openChannels().contains(QStringLiteral("pc-dc")))
            return false;
        // Both ends carry id 1 because they are the same finger. True means only that the drag was
        // handed over; dragSent() marks its end.
        answerer.sendDrag({1, x0, y0}, {1, x1, y1}, moves);
        return true;
    }
    return false;
}

} // namespace

void printMediaControlMessages(MediaAnswerer &answerer, std::function<void(const QString &)> print)
{
    // The answerer is also the context object, so the connection and its copy of print end with
    // it.
    QObject::connect(&answerer, &MediaAnswerer::controlMessageReceived, &answerer,
                     [print](const QString &text) { print(QStringLiteral("media control ") + text); });
}

bool runMediaCommand(MediaAnswerer &answerer, const QStringList &words, const std::function<void(const QString &)> &print)
{
    const QString command = words.value(0);
    if (command == QLatin1String("media-stats") && words.size() == 1) {
        const QSize size = answerer.frameSize();
        const QString codec = answerer.videoCodec();
        print(QStringLiteral("media frames=%1 size=%2x%3 codec=%4 offers=%5 channels=%6")
                  .arg(answerer.framesDecoded())
                  .arg(size.width())
                  .arg(size.height())
                  .arg(codec.isEmpty() ? QStringLiteral("none") : codec)
                  .arg(answerer.offersReceived())
                  .arg(answerer.openChannels().join(QLatin1Char(','))));
        return true;
    }
    if (command == QLatin1String("media-quality") && words.size() == 5) {
        bool ok[3] = {};
        const int width = words[2].toInt(&ok[0]);
        const int height = words[3].toInt(&ok[1]);
        const int frameRate = words[4].toInt(&ok[2]);
        return ok[0] && ok[1] && ok[2] && answerer.sendChangeQuality(words[1], width, height, frameRate);
    }
    if (command == QLatin1String("media-stop") && (words.size() == 2 || words.size() == 3)) {
        bool ok = true;
        // Without a third word ok stays true and the code is 401; a code that does not parse stops
        // the command before sending.
        const int code = words.size() == 3 ? words[2].toInt(&ok) : 401;
        return ok && answerer.sendStopPresent(words[1], code);
    }
    return runTouchCommand(answerer, words);
}

} // namespace quorvel::receiver
