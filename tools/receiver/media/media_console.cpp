#include "media/media_console.h"

#include "media/media_answerer.h"

namespace quorvel::receiver {

void printMediaControlMessages(MediaAnswerer &answerer, std::function<void(const QString &)> print)
{
    QObject::connect(&answerer, &MediaAnswerer::controlMessageReceived, &answerer,
                     [print](const QString &text) { print(QStringLiteral("media control ") + text); });
}

bool runMediaCommand(MediaAnswerer &answerer, const QStringList &words, const std::function<void(const QString &)> &print)
{
    const QString command = words.value(0);
    if (command == QLatin1String("media-stats") && words.size() == 1) {
        const QSize size = answerer.frameSize();
        print(QStringLiteral("media frames=%1 size=%2x%3 offers=%4 channels=%5")
                  .arg(answerer.framesDecoded())
                  .arg(size.width())
                  .arg(size.height())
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
        const int code = words.size() == 3 ? words[2].toInt(&ok) : 401;
        return ok && answerer.sendStopPresent(words[1], code);
    }
    return false;
}

} // namespace quorvel::receiver
