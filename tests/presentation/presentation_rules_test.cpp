// Pure rules: the connector's error tables, the lookup's error table, the
// controller's error mapping and the sharing-time counter.
#include "connection/channel/channel_connector.h"
#include "connection/presentation/present_controller.h"
#include "common/sharing_time.h"

#include "presentation_support.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quorvel;

TEST(PresentationRules, ConnectorErrorOfCloseCode)
{
    using E = ChannelConnectorError;
    using C = ChannelCloseCode;
    // Close codes without a connector error of their own, and a missing code, must all collapse to
    // unknownError. A new close code that deserves its own message needs a row here as well as a
    // case in the mapping.
    const std::vector<std::pair<std::optional<C>, E>> table{
        {C::instanceNotFound, E::instanceNotFound},   {C::authenticationError, E::authenticationError},
        {C::invalidDisplayCode, E::invalidDisplayCode}, {C::networkError, E::networkError},
        {C::authenticationRequired, E::authenticationRequired}, {C::rateLimitExceeded, E::rateLimitExceeded},
        {C::close, E::unknownError},                  {C::remoteClose, E::unknownError},
        {C::heartbeatTimeout, E::unknownError},       {C::remoteUnknown, E::unknownError},
        {std::nullopt, E::unknownError},
    };
    for (const auto &[code, error] : table)
        EXPECT_EQ(connectorErrorOfCloseCode(code), error) << channelConnectorErrorName(error).toStdString();
}

TEST(PresentationRules, ConnectorErrorOfTunnelPrefersTheLookupError)
{
    using F = FetchChannelTunnelUrlError;
    // With both arguments present the lookup error wins: instanceOffline comes back although the
    // close code alone would give authenticationError.
    EXPECT_EQ(connectorErrorOfTunnel(F::instanceOffline, ChannelCloseCode::authenticationError),
              ChannelConnectorError::instanceOffline);
    EXPECT_EQ(connectorErrorOfTunnel(F::networkError, std::nullopt), ChannelConnectorError::networkError);
    // The close code decides only when the lookup left no error.
    EXPECT_EQ(connectorErrorOfTunnel(std::nullopt, ChannelCloseCode::authenticationError),
              ChannelConnectorError::authenticationError);
    EXPECT_EQ(connectorErrorOfTunnel(std::nullopt, std::nullopt), ChannelConnectorError::unknownError);
}

TEST(PresentationRules, TunnelFetchErrorOfHttpFailures)
{
    using H = HttpRequestError;
    using F = FetchChannelTunnelUrlError;
    // The status matters only for httpError, where 404 and 400 have meanings of their own and
    // other codes such as 403 end as unknownError. An empty result differs from unknownError:
    // passed to connectorErrorOfTunnel, it lets the close code decide, while unknownError would
    // override it.
    const std::vector<std::tuple<H, std::optional<int>, std::optional<F>>> table{
        {H::httpError, 404, F::instanceNotFound}, {H::httpError, 400, F::instanceOffline},
        {H::httpError, 500, F::unknownError},     {H::httpError, 403, F::unknownError},
        {H::networkError, std::nullopt, F::networkError}, {H::invalidResponse, std::nullopt, std::nullopt},
        {H::unknownError, std::nullopt, std::nullopt},
    };
    for (const auto &[error, status, expected] : table)
        EXPECT_EQ(tunnelFetchErrorOf(HttpRequestException{error, status, std::nullopt}), expected);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ((HttpRequestException{H::httpError, 404, QStringLiteral("Not Found")}.toString()),
              QStringLiteral("HttpRequestException: Error: HttpRequestError.httpError, Not Found, StatusCode: 404}"));
}

TEST(PresentationRules, ControllerMapsConnectorErrors)
{
    using E = ChannelConnectorError;
    using P = ChannelConnectError;
    // Two connector errors merge here, so the offline case is lost to the user of the controller:
    // an HTTP 400 from the lookup becomes instanceOffline, then instanceNotFound.
    const std::vector<std::pair<E, P>> table{
        {E::instanceNotFound, P::instanceNotFound}, {E::instanceOffline, P::instanceNotFound},
        {E::authenticationError, P::invalidOtp},     {E::authenticationRequired, P::authenticationRequired},
        {E::networkError, P::networkError},          {E::invalidDisplayCode, P::invalidDisplayCode},
        {E::rateLimitExceeded, P::rateLimitExceeded}, {E::unknownError, P::unknownError},
    };
    for (const auto &[from, to] : table)
        EXPECT_EQ(channelConnectErrorOf(from), to);
}

TEST(PresentationRules, SharingTimeCountsOnlyWhileActive)
{
    SharingTime time(nullptr, nullptr);
    // The counter starts active, so ticks count without any setup. 3723 ticks are 1 * 3600 + 2 *
    // 60 + 3, hence 01:02:03.
    for (int i = 0; i < 3723; ++i)
        time.tick();
    EXPECT_EQ(time.text(), QStringLiteral("01:02:03"));
    time.setActive(false);
    for (int i = 0; i < 10; ++i)
        time.tick();
    EXPECT_EQ(time.text(), QStringLiteral("01:02:03"));
    // Ticks dropped while inactive are not made up later: the next one moves the seconds from 3 to
    // 4, not to 14.
    time.toggleActive();
    time.tick();
    EXPECT_EQ(time.seconds(), 4);
    // Two digits are a minimum width for the hours, not a limit.
    EXPECT_EQ(SharingTime::format(123, 0, 9), QStringLiteral("123:00:09"));
    // Adds 99 hours to 01:02:04, giving 100:02:04, so the hours neither wrap at a day nor stop at
    // 99.
    for (int i = 0; i < 60 * 60 * 99; ++i)
        time.tick();
    EXPECT_EQ(time.hours(), 100);
    time.reset();
    EXPECT_EQ(time.text(), QStringLiteral("00:00:00"));
}

namespace {

// A controller without a channel, on a recording sender and a counter of its
// own; the timer's tick is an hour, so only the test's ticks count.
struct Unconnected {
    std::shared_ptr<test::RecordingRtcSender> rtc = std::make_shared<test::RecordingRtcSender>();
    SharingTime time{nullptr, nullptr};
    // Must stay the last member. Its initializer calls environment(), which reads rtc and takes
    // the address of time, so both have to be constructed by then; on destruction the controller
    // goes first, while time still exists.
    PresentController controller{environment()};

    // Runs while the controller is still being constructed, so it may use only the members
    // declared above it.
    PresentControllerEnvironment environment()
    {
        PresentControllerEnvironment env;
        env.rtcSender = rtc;
        env.sharingTime = &time;
        env.sharingTick = std::chrono::milliseconds(3600 * 1000);
        env.closeAllSubWindows = [] {};
        return env;
    }
};

} // namespace

TEST(PresentationRules, SharingTimerSetsTheTotalOnlyWhenRunning)
{
    Unconnected rig;
    SharingTime &time = rig.time;
    PresentController &controller = rig.controller;
    QSignalSpy ended(&controller, &PresentController::sharingEnded);

    // No timer: the total stays, the counters are zeroed.
    controller.setTotalSharingTime(QStringLiteral("previous"));
    // Ticks the counter directly, so that stopPresent() has a nonzero second to clear even though
    // no timer runs.
    time.tick();
    controller.stopPresent();
    EXPECT_EQ(controller.totalSharingTime(), QStringLiteral("previous"));
    EXPECT_EQ(time.seconds(), 0);
    EXPECT_EQ(ended.size(), 0) << "nothing ran, nothing ended";

    controller.onMakeCallResult(true); // starts the counter
    ASSERT_TRUE(controller.isSharingTimerRunning());
    // Calling the tick handler by hand takes the place of the timer and passes each tick on to the
    // shared counter.
    for (int i = 0; i < 3723; ++i)
        controller.onSharingTick();
    time.setActive(false); // paused: no change
    controller.onSharingTick();
    // A paused counter still belongs to a running timer, so stopping now ends the sharing. The
    // total has to be taken before the counter is reset, or it would read 00:00:00.
    controller.stopPresent();
    EXPECT_EQ(controller.totalSharingTime(), QStringLiteral("01:02:03"));
    // Fatal on failure, because the next line indexes the first recorded signal.
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0][0].toString(), QStringLiteral("01:02:03"));
    EXPECT_FALSE(controller.isSharingTimerRunning());
    EXPECT_EQ(time.text(), QStringLiteral("00:00:00"));
}

// Pause and resume, from the sharing page or a touch on the paused screen's
// resume button, go through the controller, which stops and restarts the
// sharing time with the call.
TEST(PresentationRules, PauseAndResumeDriveTheSharingTime)
{
    Unconnected rig;
    const auto &rtc = rig.rtc;
    SharingTime &time = rig.time;
    PresentController &controller = rig.controller;
    controller.chooseSource(test::screenChoice());
    // Choosing a source leaves the call pending on the recording sender; this reports its success,
    // after which the pause and resume steps apply.
    rtc->finishCall(true);
    ASSERT_TRUE(time.active());
    const QString pause = QStringLiteral("pause ") + controller.sessionId();
    const QString resume = QStringLiteral("resume ") + controller.sessionId();

    controller.pausePresent(QRect(0, 0, 56, 56), QRect(86, 14, 28, 28));
    EXPECT_FALSE(time.active());
    // A tick during the pause must be lost, which the final count of 1 also relies on.
    controller.onSharingTick();
    EXPECT_EQ(time.seconds(), 0);
    controller.resumePresent();
    EXPECT_TRUE(time.active());

    controller.pausePresent({}, {});
    // Plays the resume arriving through the sender's callback instead of a direct resumePresent()
    // call; both routes must reactivate the counter.
    rtc->callbacks.onTouchCommand(true, false);
    EXPECT_TRUE(time.active());
    // A second touch resume leaves it running.
    rtc->callbacks.onTouchCommand(true, false);
    EXPECT_TRUE(time.active());
    controller.onSharingTick();
    EXPECT_EQ(time.seconds(), 1);
    // The filter drops the sender's other recorded calls and keeps the order. Two pauses face
    // three resumes because the repeated touch is still forwarded to the sender, even though
    // sharing is already active.
    EXPECT_EQ(rtc->calls.filter(QRegularExpression(QStringLiteral("^(pause|resume) "))),
              (QStringList{pause, resume, pause, resume, resume}));
}
