// Draws a made-up desktop as the picture the demo mode's receive page shows:
// a wallpaper, two application windows (slides with a chart, a notes list), a
// few desktop icons and a task bar with a clock. Nothing in it is taken from a
// real screen. Usage: quorvel-demo-picture <png>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// The wallpaper and task bar follow these two sizes, but the windows and icons sit at fixed pixel
// positions, so another size means moving them too.
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

QFont font(int pixelSize, int weight = QFont::Normal)
{
    QFont f(QStringLiteral("Inter"));
    // Pixels rather than points keep the text the same size whatever the screen's resolution
    // setting.
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Covers the whole image, whose pixels are uninitialised until then, so it has to be drawn before
// everything else.
void drawWallpaper(QPainter &p)
{
    QLinearGradient sky(0, 0, kWidth, kHeight);
    sky.setColorAt(0, QColor(0x1F, 0x3B, 0x73));
    sky.setColorAt(0.55, QColor(0x3A, 0x7B, 0xB8));
    sky.setColorAt(1, QColor(0x3A, 0xC9, 0xCC));
    p.fillRect(0, 0, kWidth, kHeight, sky);
    // Soft hills.
    p.setPen(Qt::NoPen);
    const QColor hills[] = {QColor(255, 255, 255, 28), QColor(255, 255, 255, 40), QColor(21, 28, 50, 50)};
    for (int i = 0; i < 3; ++i) {
        QPainterPath path;
        // The hills start at 560, 650 and 740 on the left edge, each drawn over the one before.
        // The first curve has its control points at heights 420 and 640 and ends at 500 on the
        // right edge.
        const int base = 560 + i * 90;
        path.moveTo(0, base);
        path.cubicTo(kWidth * 0.3, base - 140 + i * 30, kWidth * 0.6, base + 80, kWidth, base - 60);
        path.lineTo(kWidth, kHeight);
        path.lineTo(0, kHeight);
        path.closeSubpath();
        p.setBrush(hills[i]);
        p.drawPath(path);
    }
    // The gradient reaches zero opacity at radius 160, the same as the circle's, so the glow has
    // no visible rim.
    QRadialGradient sun(1320, 180, 160);
    sun.setColorAt(0, QColor(255, 240, 200, 200));
    sun.setColorAt(1, QColor(255, 240, 200, 0));
    p.setBrush(sun);
    p.drawEllipse(QPointF(1320, 180), 160, 160);
}

void drawDesktopIcons(QPainter &p)
{
    const struct {
        const char *label;
        QColor color;
    } icons[] = {
        {"Documents", QColor(0xF2, 0xB1, 0x34)},
        {"Pictures", QColor(0x5D, 0x80, 0xED)},
        {"Projects", QColor(0x3A, 0xC9, 0xCC)},
        {"Recycle", QColor(0xD3, 0xD6, 0xE1)},
    };
    int y = 32;
    for (const auto &icon : icons) {
        p.setPen(Qt::NoPen);
        p.setBrush(icon.color);
        p.drawRoundedRect(QRectF(44, y, 56, 44), 6, 6);
        p.setBrush(icon.color.lighter(120));
        // A lighter tab rises 6 pixels above the body and overlaps its top, which gives the folder
        // shape.
        p.drawRoundedRect(QRectF(44, y - 6, 26, 12), 4, 4);
        p.setPen(Qt::white);
        p.setFont(font(14, QFont::Medium));
        p.drawText(QRectF(12, y + 50, 120, 22), Qt::AlignCenter, QString::fromLatin1(icon.label));
        y += 110;
    }
}

// Draws the shadow, frame, title bar and buttons, and returns the area below the 44 pixel title
// bar for the caller to place its content in. The painter's pen, brush and font stay changed, so
// callers set their own.
QRectF drawWindow(QPainter &p, const QRectF &frame, const QString &title, const QColor &accent)
{
    p.setPen(Qt::NoPen);
    // The shadow is six faint layers, from the largest to the smallest, shifted 6 pixels down. The
    // largest reaches 12 pixels below the frame and the smallest 7, so the overlap is darkest
    // close to the window.
    for (int i = 6; i > 0; --i) {
        p.setBrush(QColor(21, 28, 50, 10));
        p.drawRoundedRect(frame.adjusted(-i, -i + 6, i, i + 6), 10 + i, 10 + i);
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(frame, 10, 10);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(frame.left(), frame.top(), frame.width(), 44), 10, 10);
    // The plain rectangle squares off the lower corners of the rounded bar. Simplifying merges the
    // two shapes; with the path's default odd-even fill their overlap would otherwise stay
    // unpainted.
    bar.addRect(QRectF(frame.left(), frame.top() + 22, frame.width(), 22));
    p.setBrush(QColor(0xF4, 0xF5, 0xF9));
    p.drawPath(bar.simplified());
    p.setBrush(accent);
    p.drawEllipse(QPointF(frame.left() + 24, frame.top() + 22), 8, 8);
    p.setPen(QColor(0x2A, 0x2A, 0x2A));
    p.setFont(font(16, QFont::DemiBold));
    p.drawText(QRectF(frame.left() + 44, frame.top(), frame.width() - 160, 44), Qt::AlignVCenter, title);
    // Minimise, maximise, close.
    p.setPen(QPen(QColor(0x63, 0x6D, 0x8A), 2));
    p.setBrush(Qt::NoBrush);
    // The buttons are measured back from here. For a frame ending at 1060 this is 1036: minimise
    // spans 956 to 968, maximise 990 to 1002 and close 1024 to 1036. The title's box ends at 944,
    // clear of them.
    const qreal right = frame.right() - 24;
    p.drawLine(QPointF(right - 80, frame.top() + 22), QPointF(right - 68, frame.top() + 22));
    p.drawRect(QRectF(right - 46, frame.top() + 16, 12, 12));
    p.drawLine(QPointF(right - 12, frame.top() + 16), QPointF(right, frame.top() + 28));
    p.drawLine(QPointF(right, frame.top() + 16), QPointF(right - 12, frame.top() + 28));
    return frame.adjusted(0, 44, 0, 0);
}

void drawSlidesWindow(QPainter &p)
{
    const QRectF body = drawWindow(p, QRectF(200, 70, 860, 560), QStringLiteral("Quarterly review.slides"),
                                   QColor(0xDB, 0x00, 0x25));
    // Slide thumbnails.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEE, 0xF0, 0xF6));
    // Stops 10 pixels short of the window's bottom, the corner radius, so the square panel does
    // not cover the rounded corner.
    p.drawRect(QRectF(body.left(), body.top(), 150, body.height() - 10));
    for (int i = 0; i < 4; ++i) {
        // The coloured shape is 3 pixels larger on each side than the white one drawn over it, so
        // it shows as a border; blue marks the second slide as the selected one.
        p.setBrush(i == 1 ? QColor(0x5D, 0x80, 0xED) : QColor(0xD3, 0xD6, 0xE1));
        p.drawRoundedRect(QRectF(body.left() + 18, body.top() + 18 + i * 112, 114, 86), 4, 4);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(body.left() + 21, body.top() + 21 + i * 112, 108, 80), 3, 3);
        p.setBrush(QColor(0xB8, 0xBE, 0xD0));
        p.drawRect(QRectF(body.left() + 30, body.top() + 32 + i * 112, 60, 6));
        p.drawRect(QRectF(body.left() + 30, body.top() + 46 + i * 112, 84, 4));
        p.drawRect(QRectF(body.left() + 30, body.top() + 56 + i * 112, 74, 4));
    }
    // The slide.
    const QRectF slide(body.left() + 180, body.top() + 24, body.width() - 210, body.height() - 60);
    p.setBrush(QColor(0xFA, 0xFB, 0xFD));
    p.setPen(QPen(QColor(0xD3, 0xD6, 0xE1), 1));
    p.drawRect(slide);
    p.setPen(QColor(0x2A, 0x2A, 0x2A));
    p.setFont(font(30, QFont::Bold));
    p.drawText(QRectF(slide.left() + 36, slide.top() + 24, slide.width() - 72, 44), Qt::AlignLeft,
               QStringLiteral("Growth by quarter"));
    p.setPen(QColor(0x63, 0x6D, 0x8A));
    p.setFont(font(16));
    p.drawText(QRectF(slide.left() + 36, slide.top() + 72, slide.width() - 72, 24), Qt::AlignLeft,
               QStringLiteral("Sample figures for the demonstration"));
    // Bars.
    const qreal values[] = {0.35, 0.5, 0.62, 0.58, 0.8, 0.92};
    const QColor colors[] = {QColor(0x3A, 0xC9, 0xCC), QColor(0x5D, 0x80, 0xED)};
    // With this window the slide spans 138 to 594 in height, so the baseline lies at 546 and the
    // chart is 266 high. Its top at 280 stays below the subtitle, which ends at 234.
    const qreal chartBottom = slide.bottom() - 48;
    const qreal chartHeight = slide.height() - 190;
    p.setPen(QPen(QColor(0xD3, 0xD6, 0xE1), 1));
    for (int i = 0; i <= 4; ++i) {
        // Five lines from the baseline to full height, 66.5 pixels apart here.
        const qreal y = chartBottom - chartHeight * i / 4;
        p.drawLine(QPointF(slide.left() + 36, y), QPointF(slide.right() - 36, y));
    }
    p.setPen(Qt::NoPen);
    // Each bar gets a sixth of the inner width, about 96 pixels, and fills the middle 60 percent
    // of it.
    const qreal step = (slide.width() - 72) / 6;
    for (int i = 0; i < 6; ++i) {
        // The values are fractions of the chart's height: 0.5 gives a bar of 133 pixels.
        const qreal h = chartHeight * values[i];
        p.setBrush(colors[i % 2]);
        p.drawRoundedRect(QRectF(slide.left() + 36 + i * step + step * 0.2, chartBottom - h, step * 0.6, h), 4, 4);
        p.setPen(QColor(0x63, 0x6D, 0x8A));
        p.setFont(font(13));
        p.drawText(QRectF(slide.left() + 36 + i * step, chartBottom + 8, step, 20), Qt::AlignCenter,
                   QStringLiteral("Q%1").arg(i + 1));
        // The label needed a pen; without this reset the next bar would get an outline.
        p.setPen(Qt::NoPen);
    }
}

void drawNotesWindow(QPainter &p)
{
    // This window starts at 1000 while the slides window ends at 1060, so it must be drawn later
    // to lie in front. The last bar ends near 975 and stays visible.
    const QRectF body = drawWindow(p, QRectF(1000, 300, 520, 420), QStringLiteral("Meeting notes"),
                                   QColor(0x3A, 0xC9, 0xCC));
    const char *lines[] = {"Agenda", "1. Welcome and goals", "2. Review of the figures",
                           "3. Plans for next quarter", "4. Questions", "", "Action items",
                           "- Share the slides with the team", "- Book the next meeting room"};
    qreal y = body.top() + 24;
    for (const char *line : lines) {
        // Headings are recognised by their exact text, so a reworded heading must be changed here
        // too or it loses its larger bold style.
        const bool heading = QByteArray(line) == "Agenda" || QByteArray(line) == "Action items";
        p.setPen(heading ? QColor(0x2A, 0x2A, 0x2A) : QColor(0x45, 0x4D, 0x66));
        p.setFont(font(heading ? 20 : 16, heading ? QFont::Bold : QFont::Normal));
        p.drawText(QRectF(body.left() + 28, y, body.width() - 56, 28), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(line));
        y += heading ? 36 : 30;
    }
}

void drawTaskBar(QPainter &p)
{
    const QRectF bar(0, kHeight - 56, kWidth, 56);
    p.setPen(Qt::NoPen);
    // Slightly transparent, so the wallpaper already painted beneath shows through.
    p.setBrush(QColor(21, 28, 50, 220));
    p.drawRect(bar);
    // Start button and running programs.
    p.setBrush(QColor(0x3A, 0xC9, 0xCC));
    p.drawRoundedRect(QRectF(16, bar.top() + 10, 36, 36), 8, 8);
    const QColor apps[] = {QColor(0xDB, 0x00, 0x25), QColor(0x5D, 0x80, 0xED), QColor(0xF2, 0xB1, 0x34),
                           QColor(0xD3, 0xD6, 0xE1)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(apps[i]);
        p.drawRoundedRect(QRectF(84 + i * 56, bar.top() + 12, 32, 32), 6, 6);
        // Only the first two programs get the running mark, 16 pixels wide and centred under the
        // 32 pixel icon.
        if (i < 2) {
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(92 + i * 56, bar.bottom() - 6, 16, 3), 1.5, 1.5);
        }
    }
    p.setPen(Qt::white);
    p.setFont(font(16, QFont::Medium));
    // The time is aligned to the bottom of its box and the caption to the top of the next; both
    // meet at 876, so the two lines stay together.
    p.drawText(QRectF(kWidth - 200, bar.top(), 180, bar.height() / 2 + 4), Qt::AlignRight | Qt::AlignBottom,
               QStringLiteral("10:24"));
    p.setFont(font(12));
    p.drawText(QRectF(kWidth - 200, bar.center().y() + 4, 180, 20), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("Demo desktop"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Lets the tool run without a display, while a platform chosen in the environment is kept. It
    // must be set before the application object is created.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: quorvel-demo-picture <png>\n");
        return 2;
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Painted from back to front: each call covers what came before it.
    drawWallpaper(painter);
    drawDesktopIcons(painter);
    drawSlidesWindow(painter);
    drawNotesWindow(painter);
    drawTaskBar(painter);
    // The painter must finish with the image before it is saved.
    painter.end();
    if (!image.save(args.at(1), "PNG")) {
        std::fprintf(stderr, "quorvel-demo-picture: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
