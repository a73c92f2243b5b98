// The program's announcer in a process of its own, for the screen-reader
// test: announces its arguments in turn, one every 300 ms, until it is ended
// (the listener on the accessibility bus may register after the first).
#include "ui/components/announcer.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTimer>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList texts = app.arguments().mid(1);
    if (texts.isEmpty())
        return 2;
    quorvel::Announcer announcer;
    qsizetype next = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { announcer.announce(texts[next++ % texts.size()]); });
    timer.start(300);
    return app.exec();
}
