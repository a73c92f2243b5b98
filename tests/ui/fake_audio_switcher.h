#pragma once
// An audio output switcher that records restores and finishes them when the
// test says so (at once by default).

#include "media/plugins/audio_output_switcher.h"

#include <QElapsedTimer>

#include <functional>

namespace quorvel::test {

class FakeAudioSwitcher : public AudioOutputSwitcher
{
    Q_OBJECT
public:
    int restores = 0;
    bool finishAtOnce = true;
    std::function<void()> pendingDone;
    QElapsedTimer *clock = nullptr;
    qint64 restoredAt = -1;

    void switchToVirtualDevice(std::function<void(bool)> done) override { done(true); }
    std::optional<QString> captureDeviceId() const override { return std::nullopt; }
    void restoreDefaultOutput(std::function<void()> done) override
    {
        ++restores;
        if (clock)
            restoredAt = clock->elapsed();
        if (finishAtOnce) {
            if (done)
                done();
        } else {
            pendingDone = std::move(done);
        }
    }
    void restoreAfterUncleanExit(std::function<void()> done) override
    {
        if (done)
            done();
    }
    void checkDriver() override {}
};

} // namespace quorvel::test
