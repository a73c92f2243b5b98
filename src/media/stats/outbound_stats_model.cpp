#include "media/stats/outbound_stats_model.h"

#include "media/stats/session_statistics.h"

namespace quorvel {

OutboundStatsModel::OutboundStatsModel(QObject *parent) : QObject(parent) {}

void OutboundStatsModel::follow(SessionStatistics *statistics)
{
    disconnect(m_connection);
    if (!statistics) {
        clear();
        return;
    }
    m_connection = connect(statistics, &SessionStatistics::sampleAdded, this,
                           [this, statistics] { setSamples(statistics->sampleHistory().samples()); });
    setSamples(statistics->sampleHistory().samples());
}

void OutboundStatsModel::setSamples(const std::vector<OutboundVideoSample> &samples)
{
    m_history.clear();
    for (const OutboundVideoSample &sample : samples)
        m_history.append(sample.toVariantMap());
    Q_EMIT changed();
}

void OutboundStatsModel::clear()
{
    m_history.clear();
    Q_EMIT changed();
}

QVariantMap OutboundStatsModel::latest() const
{
    return m_history.isEmpty() ? QVariantMap() : m_history.last().toMap();
}

} // namespace quorvel
