#pragma once
// The outgoing video's statistics for pages: the latest sample and the
// session's recent history, each sample a map of its present fields
// ("frameWidth", "framesPerSecond", "bytesSentPerSecond"...).

#include "media/stats/outbound_video_sample.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class SessionStatistics;

class OutboundStatsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the media session")
    Q_PROPERTY(bool hasSample READ hasSample NOTIFY changed)
    Q_PROPERTY(QVariantMap latest READ latest NOTIFY changed)
    Q_PROPERTY(QVariantList history READ history NOTIFY changed)

public:
    explicit OutboundStatsModel(QObject *parent = nullptr);

    // Follows a session's samples until another is followed or it goes away.
    void follow(SessionStatistics *statistics);
    void setSamples(const std::vector<OutboundVideoSample> &samples);
    void clear();

    bool hasSample() const { return !m_history.isEmpty(); }
    QVariantMap latest() const;
    QVariantList history() const { return m_history; }

Q_SIGNALS:
    void changed();

private:
    QVariantList m_history;
    QMetaObject::Connection m_connection;
};

} // namespace quorvel
