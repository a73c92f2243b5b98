// The switcher's rules over a scripted set of outputs.

#include "log_capture.h"
#include "media/plugins/audio_output_switcher.h"
#include "test_support.h"

#include <QMutex>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Outputs as a platform would list them; shared with the test, which changes
// them between calls (calls run on the switcher's worker thread).
struct FakeSystem {
    QMutex mutex;
    QList<AudioDevice> outputs;
    QString defaultId;
    QString setError;      // error every set gives, "" = none
    bool canCreate = false; // createVirtualDevice adds one
    int sets = 0;
};

class FakeEndpoints final : public AudioEndpoints
{
public:
    explicit FakeEndpoints(std::shared_ptr<FakeSystem> system) : m_system(std::move(system)) {}
    bool isAvailable() override { return true; }
    std::optional<AudioDevice> defaultOutput() override
    {
        QMutexLocker lock(&m_system->mutex);
        for (const auto &device : std::as_const(m_system->outputs)) {
            if (device.id == m_system->defaultId)
                return device;
        }
        return std::nullopt;
    }
    QList<AudioDevice> outputs() override
    {
        QMutexLocker lock(&m_system->mutex);
        return m_system->outputs;
    }
    QString setDefaultOutput(const QString &id) override
    {
        QMutexLocker lock(&m_system->mutex);
        ++m_system->sets;
        if (!m_system->setError.isEmpty())
            return m_system->setError;
        m_system->defaultId = id;
        return {};
    }
    QString createVirtualDevice() override
    {
        QMutexLocker lock(&m_system->mutex);
        if (!m_system->canCreate)
            return QStringLiteral("not supported");
        m_system->outputs.append({QStringLiteral("made"), QStringLiteral("Quorvel Audio"),
                                  QStringLiteral("made.monitor")});
        return {};
    }

private:
    std::shared_ptr<FakeSystem> m_system;
};

struct MemoryStore final : PreviousOutputStore {
    std::shared_ptr<std::optional<AudioDevice>> stored =
        std::make_shared<std::optional<AudioDevice>>();
    std::optional<AudioDevice> load() const override { return *stored; }
    void save(const AudioDevice &device) override { *stored = device; }
    void clear() override { stored->reset(); }
};

class AudioSwitcherRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        system->outputs = {{QStringLiteral("speakers"), QStringLiteral("Speakers"), {}},
                           {QStringLiteral("headset"), QStringLiteral("Headset"), {}}};
        system->defaultId = QStringLiteral("speakers");
        remake();
    }
    void remake()
    {
        auto store = std::make_unique<MemoryStore>();
        store->stored = stored;
        switcher = std::make_unique<AudioEndpointSwitcher>(
            std::make_unique<FakeEndpoints>(system), std::move(store));
    }
    bool switchNow()
    {
        std::optional<bool> result;
        switcher->switchToVirtualDevice([&](bool ok) { result = ok; });
        EXPECT_TRUE(test::waitFor([&] { return result.has_value(); }));
        return result.value_or(false);
    }
    void restoreNow()
    {
        bool done = false;
        switcher->restoreDefaultOutput([&] { done = true; });
        EXPECT_TRUE(test::waitFor([&] { return done; }));
    }
    QString defaultId()
    {
        QMutexLocker lock(&system->mutex);
        return system->defaultId;
    }

    std::shared_ptr<FakeSystem> system = std::make_shared<FakeSystem>();
    std::shared_ptr<std::optional<AudioDevice>> stored =
        std::make_shared<std::optional<AudioDevice>>();
    std::unique_ptr<AudioEndpointSwitcher> switcher;
    test::LogCapture log;
};

TEST_F(AudioSwitcherRules, FindsTheFirstOutputWhoseNameContainsTheDeviceName)
{
    system->outputs.append({QStringLiteral("a"), QStringLiteral("Line 1 (Quorvel Audio Device)"),
                            QStringLiteral("a.monitor")});
    system->outputs.append({QStringLiteral("b"), QStringLiteral("Quorvel Audio"), {}});
    ASSERT_TRUE(switchNow());
    EXPECT_EQ(defaultId(), QStringLiteral("a"));
    EXPECT_EQ(switcher->captureDeviceId(), QStringLiteral("a.monitor"));
    EXPECT_EQ(log.count(LogLevel::Info, QStringLiteral("Current default audio output: Speakers")), 1);
    EXPECT_EQ(log.count(LogLevel::Info,
                        QStringLiteral("Switching default audio output to Quorvel Audio")),
              1);
    ASSERT_TRUE(stored->has_value());
    EXPECT_EQ((*stored)->id, QStringLiteral("speakers"));

    // Switching again changes nothing and keeps the first remembered default.
    ASSERT_TRUE(switchNow());
    EXPECT_EQ(switcher->previousDefault()->id, QStringLiteral("speakers"));

    restoreNow();
    EXPECT_EQ(defaultId(), QStringLiteral("speakers"));
    EXPECT_EQ(log.count(LogLevel::Info,
                        QStringLiteral("Restoring default audio output to Speakers")),
              1);
    EXPECT_FALSE(stored->has_value());
    EXPECT_FALSE(switcher->captureDeviceId());
}

TEST_F(AudioSwitcherRules, MakesTheDeviceWhenMissingWherePossible)
{
    system->canCreate = true;
    ASSERT_TRUE(switchNow());
    EXPECT_EQ(defaultId(), QStringLiteral("made"));
    EXPECT_EQ(switcher->captureDeviceId(), QStringLiteral("made.monitor"));
}

TEST_F(AudioSwitcherRules, MissingDeviceFailsAndARetryDoesNotClaimSuccess)
{
    EXPECT_FALSE(switchNow());
    EXPECT_EQ(log.count(LogLevel::Warning,
                        QStringLiteral("Do not find virtual audio output device Quorvel Audio")),
              1);
    EXPECT_EQ(switcher->previousDefault()->id, QStringLiteral("speakers"));
    EXPECT_FALSE(switcher->captureDeviceId());

    // Still missing: the retry reports the failure again.
    EXPECT_FALSE(switchNow());

    // The device appears meanwhile (and the default moved): the retry
    // switches and still remembers the first default.
    {
        QMutexLocker lock(&system->mutex);
        system->outputs.append({QStringLiteral("q"), QStringLiteral("Quorvel Audio"), {}});
        system->defaultId = QStringLiteral("headset");
    }
    EXPECT_TRUE(switchNow());
    EXPECT_EQ(defaultId(), QStringLiteral("q"));
    restoreNow();
    EXPECT_EQ(defaultId(), QStringLiteral("speakers"));
}

TEST_F(AudioSwitcherRules, SetFailuresAreReportedAndRestoreKeepsItsDevice)
{
    system->outputs.append({QStringLiteral("q"), QStringLiteral("Quorvel Audio"), {}});
    system->setError = QStringLiteral("access denied");
    EXPECT_FALSE(switchNow());
    EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("Failed to set default audio output")), 1);

    restoreNow();
    EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("Failed to set default audio output")), 2);
    ASSERT_TRUE(switcher->previousDefault());

    system->setError.clear();
    restoreNow();
    EXPECT_FALSE(switcher->previousDefault());
    EXPECT_EQ(defaultId(), QStringLiteral("speakers"));
}

TEST_F(AudioSwitcherRules, RestoreWithoutSwitchDoesNothingAndLogsNothing)
{
    restoreNow();
    EXPECT_EQ(system->sets, 0);
    EXPECT_TRUE(log.records().empty());
}

TEST_F(AudioSwitcherRules, NextStartRestoresWhatAnUncleanExitLeftSwitched)
{
    system->outputs.append({QStringLiteral("q"), QStringLiteral("Quorvel Audio"), {}});
    ASSERT_TRUE(switchNow());
    remake(); // the process ended without restoring
    EXPECT_EQ(defaultId(), QStringLiteral("q"));

    bool done = false;
    switcher->restoreAfterUncleanExit([&] { done = true; });
    ASSERT_TRUE(test::waitFor([&] { return done; }));
    EXPECT_EQ(defaultId(), QStringLiteral("speakers"));
    EXPECT_FALSE(stored->has_value());
}

TEST_F(AudioSwitcherRules, NextStartLeavesAnOutputTheUserChoseSince)
{
    system->outputs.append({QStringLiteral("q"), QStringLiteral("Quorvel Audio"), {}});
    ASSERT_TRUE(switchNow());
    remake();
    system->defaultId = QStringLiteral("headset");

    bool done = false;
    switcher->restoreAfterUncleanExit([&] { done = true; });
    ASSERT_TRUE(test::waitFor([&] { return done; }));
    EXPECT_EQ(defaultId(), QStringLiteral("headset"));
    EXPECT_FALSE(stored->has_value());
}

} // namespace
