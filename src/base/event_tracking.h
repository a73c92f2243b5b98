#pragma once
// Usage events. EventTracker::trackWithAnalytics sends an event to the
// telemetry service and to the analytics service; trackEvent and
// trackDiagnosticEvent to the telemetry service only. All
// add the common properties (instance, session, participator, display code,
// connectivity).
//
// The two services sit behind TelemetryClient and AnalyticsClient; their
// clients live in src/telemetry and the start-up installs them with
// EventTracker::setTelemetryClient / setAnalyticsClient. Until then (and in
// tests) StandInAnalyticsClient logs at FINE what it would send.

#include "base/telemetry_device_info.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

enum class EventCategory { annotation, menu, session, setting, system };
QString eventCategoryName(EventCategory category);
std::optional<EventCategory> eventCategoryFromName(const QString &name);

enum class EventMode { castToDevice, webrtc };
QString eventModeText(EventMode mode); // "cast_to_device", "webrtc"

// A map from text to value that keeps the order of first insertion; setting an
// existing key replaces its value in place.
class EventProperties
{
public:
    using Entry = std::pair<QString, QVariant>;

    EventProperties() = default;
    EventProperties(std::initializer_list<Entry> entries);

    void set(const QString &key, const QVariant &value);
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;
    const std::vector<Entry> &entries() const { return m_entries; }
    bool operator==(const EventProperties &other) const = default;

private:
    std::vector<Entry> m_entries;
};

// The properties of a categorized event, in their order: the given ones, the
// common ones (replacing given ones of the same key), "category", "target"
// when given, "mode" when set and the category is session or annotation.
EventProperties buildEventProperties(const EventProperties &given, const EventProperties &common,
                                     EventCategory category, const QVariant &target,
                                     std::optional<EventMode> mode);

class TelemetryClient
{
public:
    virtual ~TelemetryClient() = default;
    virtual void trackEvent(const QString &name, const EventProperties &properties,
                            const QDateTime &time) = 0;
};

class AnalyticsClient
{
public:
    virtual ~AnalyticsClient() = default;
    virtual void configure(const QString &apiKey, const QString &appVersion,
                           const TelemetryDeviceInfo &device, const QString &deviceId,
                           const QString &userId) = 0;
    virtual void setCommonProperty(const QString &key, const QString &value) = 0;
    virtual void setEventMode(std::optional<EventMode> mode) = 0;
    // Sends the event; never blocks and never fails towards the caller.
    virtual void track(const QString &name, EventCategory category,
                       const EventProperties &properties, const QVariant &target) = 0;
};

// Logs at FINE what a real analytics client would send.
class StandInAnalyticsClient : public AnalyticsClient
{
public:
    void configure(const QString &apiKey, const QString &appVersion,
                   const TelemetryDeviceInfo &device, const QString &deviceId,
                   const QString &userId) override;
    void setCommonProperty(const QString &key, const QString &value) override;
    void setEventMode(std::optional<EventMode> mode) override;
    void track(const QString &name, EventCategory category, const EventProperties &properties,
               const QVariant &target) override;

private:
    EventProperties m_common;
    std::optional<EventMode> m_mode;
};

// Logs at FINE what a real telemetry client would send.
class StandInTelemetryClient : public TelemetryClient
{
public:
    void trackEvent(const QString &name, const EventProperties &properties,
                    const QDateTime &time) override;
};

QString describeProperties(const EventProperties &properties);

class EventTracker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit EventTracker(std::shared_ptr<AnalyticsClient> analytics, QObject *parent = nullptr);
    // The process's tracker, with a stand-in analytics client until one is set.
    static EventTracker &instance();
    static EventTracker *create(QQmlEngine *, QJSEngine *);

    void setTelemetryClient(std::shared_ptr<TelemetryClient> client);
    void setAnalyticsClient(std::shared_ptr<AnalyticsClient> client);
    AnalyticsClient &analytics() { return *m_analytics; }

    // Logs "Track event: <name>" and hands the event to the telemetry client.
    void trackEvent(const QString &name, EventCategory category,
                    const EventProperties &properties = {}, const QVariant &target = {});
    // trackEvent, then the analytics service's track.
    void trackWithAnalytics(const QString &name, EventCategory category,
                            const EventProperties &properties = {}, const QVariant &target = {});
    // To the telemetry client only, with the common properties; no log line.
    void trackDiagnosticEvent(const QString &name, const EventProperties &properties = {});

    Q_INVOKABLE void setCommonProperty(const QString &key, const QString &value);
    const EventProperties &commonProperties() const { return m_common; }
    void setEventMode(std::optional<EventMode> mode);
    std::optional<EventMode> eventMode() const { return m_mode; }

    // For QML: category "annotation", "menu", "session", "setting" or "system";
    // mode "cast_to_device", "webrtc" or "" (none).
    Q_INVOKABLE void track(const QString &name, const QString &category,
                           const QVariantMap &properties = {}, const QVariant &target = {});
    Q_INVOKABLE void setMode(const QString &mode);

private:
    std::shared_ptr<AnalyticsClient> m_analytics;
    std::shared_ptr<TelemetryClient> m_telemetry;
    EventProperties m_common;
    std::optional<EventMode> m_mode;
};

} // namespace quorvel
