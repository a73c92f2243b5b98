// Draws an SVG as a square PNG of the given size; the build uses it for the
// desktop icon theme's sizes. Usage: quorvel-icon-render <svg> <size> <png>
#include "app/app_icon.h"

#include <QCoreApplication>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool sizeOk = false;
    const int size = args.value(2).toInt(&sizeOk);
    if (args.size() != 4 || !sizeOk || size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: quorvel-icon-render <svg> <size 1..1024> <png>\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "quorvel-icon-render: %s is not a readable SVG\n", qPrintable(args.at(1)));
        return 1;
    }
    if (!quorvel::renderSquareIcon(renderer, size).save(args.at(3), "PNG")) {
        std::fprintf(stderr, "quorvel-icon-render: cannot write %s\n", qPrintable(args.at(3)));
        return 1;
    }
    return 0;
}
