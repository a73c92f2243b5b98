#pragma once
// Fakes of the platform's screen-state, connectivity and keep-awake
// facilities: the test says what the platform reports.

#include "app/pc_state/connectivity.h"
#include "app/pc_state/keep_awake.h"
#include "app/pc_state/screen_state.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace quorvel::test {

class FakeScreenStateSource : public ScreenStateSource
{
public:
    void report(ScreenStateEvent event) { Q_EMIT changed(event); }
};

class FakeConnectivitySource : public ConnectivitySource
{
public:
    explicit FakeConnectivitySource(std::optional<ConnectivityResult> initial = ConnectivityResult::wifi)
        : m_initial(initial)
    {
    }

    // With no initial result the check stays unanswered until answer().
    void check(std::function<void(ConnectivityResult)> done) override
    {
        if (m_initial)
            done(*m_initial);
        else
            m_pending = std::move(done);
    }
    void answer(ConnectivityResult result)
    {
        if (m_pending)
            std::exchange(m_pending, {})(result);
    }
    void report(ConnectivityResult result) { Q_EMIT changed(result); }

private:
    std::optional<ConnectivityResult> m_initial;
    std::function<void(ConnectivityResult)> m_pending;
};

// Records each switch ("on"/"off") in a list the test keeps; answers at once.
class FakeDisplayInhibitor : public DisplayInhibitor
{
public:
    explicit FakeDisplayInhibitor(std::shared_ptr<QStringList> switches = std::make_shared<QStringList>(),
                                  bool available = true)
        : switches(std::move(switches)), available(available)
    {
    }
    void setInhibited(bool on, std::function<void(bool)> done) override
    {
        *switches << (on ? QStringLiteral("on") : QStringLiteral("off"));
        inhibited = available && on;
        done(available);
    }

    std::shared_ptr<QStringList> switches;
    bool available = true;
    bool inhibited = false;
};

} // namespace quorvel::test
