#pragma once
// Pictures of windows for people to look at, written to the build's artifact
// folder.

#include <QDir>
#include <QImage>
#include <QQuickWindow>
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

} // namespace quorvel::test
