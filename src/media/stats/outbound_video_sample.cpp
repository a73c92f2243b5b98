#include "media/stats/outbound_video_sample.h"

namespace quorvel {

namespace {

nlohmann::ordered_json jsonOf(const QString &text)
{
    return text.toStdString();
}

template <typename T>
nlohmann::ordered_json jsonOf(const T &value)
{
    return value;
}

} // namespace

QVariantMap OutboundVideoSample::toVariantMap() const
{
    QVariantMap map;
    forEachField([&](const char *name, const auto &value) {
        if (value)
            map.insert(QLatin1String(name), QVariant::fromValue(*value));
    });
    return map;
}

nlohmann::ordered_json OutboundVideoSample::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    forEachField([&](const char *name, const auto &value) {
        if (value)
            json[name] = jsonOf(*value);
    });
    return json;
}

void SampleHistory::add(const OutboundVideoSample &sample)
{
    if (m_samples.size() >= capacity)
        m_samples.pop_front();
    m_samples.push_back(sample);
}

} // namespace quorvel
