// The pause and stop buttons' hit areas, in physical pixels of the shared
// screen, where the receiver's touches are compared with them.
#include "ui/pages/sharing/sharing_hit_areas.h"

#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include "test_support.h"

namespace quorvel {
namespace {

struct HitAreaCase {
    const char *name;
    QRectF item; // global, logical
    ScreenPlacement windowScreen;
    std::optional<QRect> sharedScreen; // physical desktop rectangle
    std::optional<QRect> expected;
};

const QRect kPrimary(0, 0, 1920, 1080);
// A 4K monitor right of the primary one at 200 %: Qt keeps its desktop
// position and halves its size.
const ScreenPlacement kSecondaryAt200{QRect(1920, 0, 1920, 1080), 2.0};
const QRect kSecondaryPhysical(1920, 0, 3840, 2160);

const HitAreaCase kCases[] = {
    {"unscaled primary", {110, 220, 56, 56}, {kPrimary, 1.0}, kPrimary, QRect(110, 220, 56, 56)},
    // A window at (10, 20) with the circle at (100, 200) on a 150 % display:
    // the size scales with the position, and a taskbar changes nothing.
    {"150 percent", {110, 220, 56, 56}, {QRect(0, 0, 1280, 720), 1.5}, QRect(0, 0, 1920, 1080),
     QRect(165, 330, 84, 84)},
    {"stop icon at 125 percent rounds its edges", {142.5, 242.5, 28, 28}, {QRect(0, 0, 1536, 864), 1.25},
     QRect(0, 0, 1920, 1080), QRect(178, 303, 35, 35)},
    {"secondary at 200 percent, shared", {2100, 300, 56, 56}, kSecondaryAt200, kSecondaryPhysical,
     QRect(360, 600, 112, 112)},
    {"secondary unscaled, shared", {2100, 300, 56, 56}, {QRect(1920, 0, 1920, 1080), 1.0},
     QRect(1920, 0, 1920, 1080), QRect(180, 300, 56, 56)},
    {"shared screen unknown: the window's", {2100, 300, 56, 56}, kSecondaryAt200, std::nullopt,
     QRect(360, 600, 112, 112)},
    {"secondary screen left of the primary", {-1820, 300, 56, 56}, {QRect(-1920, 0, 1920, 1080), 1.0},
     QRect(-1920, 0, 1920, 1080), QRect(100, 300, 56, 56)},
    {"window on another screen than the shared one", {110, 220, 56, 56}, {kPrimary, 1.0},
     kSecondaryPhysical, std::nullopt},
    {"empty box", {110, 220, 0, 56}, {kPrimary, 1.0}, kPrimary, std::nullopt},
    {"a box partly on the shared screen keeps its size", {1900, 220, 56, 56}, {kPrimary, 1.0}, kPrimary,
     QRect(1900, 220, 56, 56)},
};

TEST(SharingHitAreas, AreInPhysicalPixelsOfTheSharedScreen)
{
    for (const HitAreaCase &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hitAreaOnSharedScreen(c.item, c.windowScreen, c.sharedScreen), c.expected);
    }
}

TEST(SharingHitAreas, LiveItemAddsTheWindowPosition)
{
    QQuickView view;
    view.resize(400, 400);
    view.setPosition(40, 30);
    auto *item = new QQuickItem(view.contentItem());
    item->setPosition(QPointF(100, 200));
    item->setSize(QSizeF(56, 56));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const qreal ratio = view.screen()->devicePixelRatio();
    const QPoint origin = view.screen()->geometry().topLeft();
    const QPointF global = item->mapToGlobal(QPointF(0, 0));
    const QPointF expected = (global - QPointF(origin)) * ratio;
    const auto area = itemHitArea(item, std::nullopt); // no shared screen known: the window's
    ASSERT_TRUE(area);
    EXPECT_EQ(area->topLeft(), expected.toPoint());
    EXPECT_EQ(area->size(), QSize(qRound(56 * ratio), qRound(56 * ratio)));
    QQuickItem unplaced;
    EXPECT_FALSE(itemHitArea(&unplaced, QRect(0, 0, 1920, 1080))) << "an item outside any window";
}

} // namespace
} // namespace quorvel
