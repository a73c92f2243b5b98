#pragma once
// Pictures of windows for people to look at, written to the build's artifact
// folder.

#include "base/text_scale_provider.h"
#include "test_support.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>

namespace quorvel::test {

inline QString screenshotFolder()
{
    return QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/screenshots");
}

// Saves what the window shows now as <folder>/<name>.png.
inline void saveScreenshot(QQuickWindow *window, const QString &name,
                           const QString &folder = screenshotFolder())
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Runs shoot(suffix) in the window at 640x480 and 1024x768, each at text
// scale 1 and 2. The suffix names the layout: "_scale1" or "_scale2", then
// "_1024" in the larger window. Stops at the first fatal failure; the text
// scale is normal again afterwards.
template <typename Shoot>
void forEachScreenshotLayout(QQuickWindow *window, Shoot shoot)
{
    TextScaleProvider &textScale = TextScaleProvider::instance();
    for (const QSize size : {QSize(640, 480), QSize(1024, 768)}) {
        window->resize(size);
        // The window's size changes before its content follows it.
        waitFor([&] { return window->size() == size && window->contentItem()->size() == QSizeF(size); });
        for (const QString &option : {QStringLiteral("normal"), QStringLiteral("xlarge")}) {
            SCOPED_TRACE(option.toStdString() + " " + std::to_string(size.width()));
            textScale.setOptionKey(option);
            const QString suffix = (option == QLatin1String("normal") ? QStringLiteral("_scale1")
                                                                       : QStringLiteral("_scale2"))
                + (size.width() == 640 ? QString() : QStringLiteral("_%1").arg(size.width()));
            shoot(suffix);
            if (::testing::Test::HasFatalFailure())
                break;
        }
        if (::testing::Test::HasFatalFailure())
            break;
    }
    textScale.setOptionKey(QStringLiteral("normal"));
}

} // namespace quorvel::test
