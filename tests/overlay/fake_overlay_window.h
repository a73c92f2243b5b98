#pragma once
// An overlay window that records the resizes asked of it.

#include "ui/annotation/overlay/overlay_window.h"

#include <QSize>

#include <vector>

namespace quorvel::test {

class FakeOverlayWindow : public OverlayWindow
{
public:
    qreal devicePixelRatio() const override { return ratio; }
    void resize(int physicalWidth, int physicalHeight) override
    {
        resizes.push_back(QSize(physicalWidth, physicalHeight));
    }

    qreal ratio = 2.5;
    std::vector<QSize> resizes;
};

} // namespace quorvel::test
