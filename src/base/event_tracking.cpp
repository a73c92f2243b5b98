/*
 * Merges the properties of usage events and passes them on to a telemetry and an analytics client.
 * EventTracker holds the common properties and the mode, merges them into telemetry events itself,
 * and mirrors each change of them to the analytics client, which gets its events unmerged. QML
 * enters through track() and setMode(), which turn text into the enums and then take the same path
 * as C++ callers. Without a telemetry client its events are dropped, while an analytics client is
 * present at all times.
 */
#include "base/event_tracking.h"

#include "base/logging.h"
#include "base/qml_singletons.h"

#include <QJSEngine>
#include <QStringList>

namespace quorvel {
namespace {

// Read in both directions, by value and by name. A category without a row here would get an empty
// name and be refused when it comes from QML.
constexpr std::pair<EventCategory, const char *> kCategories[] = {
    {EventCategory::annotation, "annotation"}, {EventCategory::menu, "menu"},
    {EventCategory::session, "session"},       {EventCategory::setting, "setting"},
    {EventCategory::system, "system"},
};

} // namespace

QString eventCategoryName(EventCategory category)
{
    for (const auto &[value, name] : kCategories) {
        if (value == category)
            return QString::fromLatin1(name);
    }
    return {};
}

// The match is exact and case-sensitive: "menu" gives EventCategory::menu, "Menu" gives nullopt.
std::optional<EventCategory> eventCategoryFromName(const QString &name)
{
    for (const auto &[value, text] : kCategories) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

QString eventModeText(EventMode mode)
{
    return mode == EventMode::castToDevice ? QStringLiteral("cast_to_device")
                                           : QStringLiteral("webrtc");
}

// Goes through set(), so a repeated key keeps its first place and takes its last value: a=1, b=2,
// a=3 becomes a=3, b=2.
EventProperties::EventProperties(std::initializer_list<Entry> entries)
{
    for (const auto &[key, value] : entries)
        set(key, value);
}

void EventProperties::set(const QString &key, const QVariant &value)
{
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.emplace_back(key, value);
}

// An absent key gives an invalid QVariant, and so does a key stored with one; contains() tells the
// two apart.
QVariant EventProperties::value(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

bool EventProperties::contains(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

QStringList EventProperties::keys() const
{
    QStringList out;
    for (const auto &entry : m_entries)
        out << entry.first;
    return out;
}

// Later steps overwrite earlier ones. Given {x=1, session=a}, common {session=b} and the category
// menu, the result is {x=1, session=b, category=menu}. When target is invalid or the mode does not
// apply, a "target" or "mode" among the given properties stays as it was.
EventProperties buildEventProperties(const EventProperties &given, const EventProperties &common,
                                     EventCategory category, const QVariant &target,
                                     std::optional<EventMode> mode)
{
    EventProperties out = given;
    for (const auto &[key, value] : common.entries())
        out.set(key, value);
    out.set(QStringLiteral("category"), eventCategoryName(category));
    if (target.isValid())
        out.set(QStringLiteral("target"), target);
    if (mode && (category == EventCategory::session || category == EventCategory::annotation))
        out.set(QStringLiteral("mode"), eventModeText(*mode));
    return out;
}

// For log lines only: a value that QVariant cannot turn into text shows as empty after its '='.
QString describeProperties(const EventProperties &properties)
{
    QStringList parts;
    for (const auto &[key, value] : properties.entries())
        parts << key + u'=' + value.toString();
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

void StandInAnalyticsClient::configure(const QString &, const QString &appVersion,
                                       const TelemetryDeviceInfo &, const QString &,
                                       const QString &)
{
    appLogger().info(QStringLiteral("Analytics: stand-in client for version %1; events are "
                                    "logged at FINE and not sent")
                         .arg(appVersion));
}

void StandInAnalyticsClient::setCommonProperty(const QString &key, const QString &value)
{
    m_common.set(key, value);
}

void StandInAnalyticsClient::setEventMode(std::optional<EventMode> mode) { m_mode = mode; }

// Builds the properties with the same function as the telemetry path, from this client's own copy
// of the common ones and the mode, so the log line shows the merged event.
void StandInAnalyticsClient::track(const QString &name, EventCategory category,
                                   const EventProperties &properties, const QVariant &target)
{
    appLogger().fine(QStringLiteral("Analytics stand-in: ") + name + u' '
                     + describeProperties(buildEventProperties(properties, m_common, category,
                                                               target, m_mode)));
}

void StandInTelemetryClient::trackEvent(const QString &name, const EventProperties &properties,
                                        const QDateTime &)
{
    appLogger().fine(QStringLiteral("Telemetry stand-in: ") + name + u' '
                     + describeProperties(properties));
}

// A null client is replaced here and refused by setAnalyticsClient(), so m_analytics is never null
// and the other methods use it unchecked.
EventTracker::EventTracker(std::shared_ptr<AnalyticsClient> analytics, QObject *parent)
    : QObject(parent), m_analytics(std::move(analytics))
{
    if (!m_analytics)
        m_analytics = std::make_shared<StandInAnalyticsClient>();
}

EventTracker &EventTracker::instance()
{
    static auto *tracker = new EventTracker(nullptr); // process lifetime
    return *tracker;
}

EventTracker *EventTracker::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<EventTracker>(engine, "EventTracker");
}

// Null is allowed and turns telemetry off; the methods that send check for it.
void EventTracker::setTelemetryClient(std::shared_ptr<TelemetryClient> client)
{
    m_telemetry = std::move(client);
}

void EventTracker::setAnalyticsClient(std::shared_ptr<AnalyticsClient> client)
{
    if (!client)
        return;
    m_analytics = std::move(client);
    // The new client has seen none of the earlier calls, so the common properties and the mode
    // collected so far are replayed to it. The values came in as QString, so toString() loses
    // nothing.
    for (const auto &[key, value] : m_common.entries())
        m_analytics->setCommonProperty(key, value.toString());
    m_analytics->setEventMode(m_mode);
}

// The log line is written before the client check, so the event shows in the log even when nothing
// is sent.
void EventTracker::trackEvent(const QString &name, EventCategory category,
                              const EventProperties &properties, const QVariant &target)
{
    appLogger().info(QStringLiteral("Track event: ") + name);
    if (!m_telemetry)
        return;
    m_telemetry->trackEvent(name, buildEventProperties(properties, m_common, category, target, m_mode),
                            QDateTime::currentDateTimeUtc());
}

void EventTracker::trackWithAnalytics(const QString &name, EventCategory category,
                                      const EventProperties &properties, const QVariant &target)
{
    trackEvent(name, category, properties, target);
    // Passes the caller's properties as given, since the client was told the common ones and the
    // mode beforehand.
    m_analytics->track(name, category, properties, target);
}

// Adds no category, target or mode, unlike trackEvent(). Common values still replace given ones of
// the same key.
void EventTracker::trackDiagnosticEvent(const QString &name, const EventProperties &properties)
{
    if (!m_telemetry)
        return;
    EventProperties out = properties;
    for (const auto &[key, value] : m_common.entries())
        out.set(key, value);
    m_telemetry->trackEvent(name, out, QDateTime::currentDateTimeUtc());
}

// Both copies must change together: m_common feeds telemetry events and any client installed
// later, the analytics client uses its own.
void EventTracker::setCommonProperty(const QString &key, const QString &value)
{
    m_common.set(key, value);
    m_analytics->setCommonProperty(key, value);
}

void EventTracker::setEventMode(std::optional<EventMode> mode)
{
    m_mode = mode;
    m_analytics->setEventMode(mode);
}

// An unknown category drops the whole event with a warning. QVariantMap iterates in key order, so
// properties from QML arrive sorted by key, not in the order they were written.
void EventTracker::track(const QString &name, const QString &category,
                         const QVariantMap &properties, const QVariant &target)
{
    const auto parsed = eventCategoryFromName(category);
    if (!parsed) {
        appLogger().warning(QStringLiteral("Track event: unknown category ") + category, name);
        return;
    }
    EventProperties given;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        given.set(it.key(), it.value());
    // A null target becomes an invalid one, which buildEventProperties() leaves out instead of
    // adding an empty "target".
    const QVariant plainTarget = target.isNull() ? QVariant() : target;
    trackWithAnalytics(name, *parsed, given, plainTarget);
}

// Any text other than the two names clears the mode, not just the empty one.
void EventTracker::setMode(const QString &mode)
{
    if (mode == u"cast_to_device")
        setEventMode(EventMode::castToDevice);
    else if (mode == u"webrtc")
        setEventMode(EventMode::webrtc);
    else
        setEventMode(std::nullopt);
}

} // namespace quorvel
