#pragma once
// The program's icon, drawn from its one SVG at the sizes desktops ask for,
// so the window manager gets sharp pixels at each (_NET_WM_ICON).

#include <QIcon>
#include <QImage>

class QSvgRenderer;

namespace quorvel {

QIcon applicationIcon();

// One square size of an SVG on a transparent ground.
QImage renderSquareIcon(QSvgRenderer &renderer, int size);

} // namespace quorvel
