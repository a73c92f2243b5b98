// The program's icon from its bundled SVG.
#include "app/app_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace quorvel {

QImage renderSquareIcon(QSvgRenderer &renderer, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without this, garbage would show wherever the SVG
    // draws nothing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is returned.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return image;
}

QIcon applicationIcon()
{
    QSvgRenderer renderer(QStringLiteral(":/assets/icons/quorvel-sender.svg"));
    QIcon icon;
    // An SVG that fails to load gives a null icon, not an error.
    if (!renderer.isValid())
        return icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(renderSquareIcon(renderer, size)));
    return icon;
}

} // namespace quorvel
