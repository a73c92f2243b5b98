// The analytics client's cost on the UI thread when its service cannot be
// reached (a loopback port that refuses): a burst of 2000 events once the
// outage is known, and the event that finds it out. Goal: a burst well under
// one frame (16 ms) in all.
#include "telemetry/analytics_client.h"
#include "telemetry/telemetry_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "analytics_outage_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A loopback address nothing listens on.
QUrl refusingUrl(const QString &path)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

void settle(HttpAnalyticsClient &client)
{
    QElapsedTimer waited;
    waited.start();
    while (client.inFlight() > 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_AnalyticsBurstDuringAnOutage(benchmark::State &state)
{
    application();
    SystemTelemetryTimer timer;
    QNetworkAccessManager network;
    HttpAnalyticsClient client{network, timer,
                               HttpAnalyticsClient::Endpoints{refusingUrl({}), refusingUrl(QStringLiteral("/ip"))}};
    client.configure(QStringLiteral("key"), QStringLiteral("1.0"), TelemetryDeviceInfo{}, QStringLiteral("id"), {});
    client.track(QStringLiteral("warm_up"), EventCategory::setting, {}, {});
    settle(client);
    const int burst = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i)
            client.track(QStringLiteral("click_news"), EventCategory::setting, {}, {});
        state.PauseTiming();
        settle(client);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_AnalyticsBurstDuringAnOutage)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
