/*
 * Builds the deployment settings from an optional INI file laid over built-in placeholders. Both
 * public builders create a short-lived DeploymentValues, which picks the file and answers each key
 * from it or, failing that, from the table. Nothing is cached between calls, so each call looks
 * for the file again.
 */
#include "app/flavor.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace quorvel {
namespace {

// Placeholders for the deployment values; a configuration file supplies the
// real ones.
const char *const kPlaceholders[][2] = {
    {"flavor/apiBaseUrl", "https://api.quorvel.example/"},
    {"flavor/telemetryInstrumentationKey", "00000000-0000-0000-0000-000000000000"},
    {"flavor/telemetryEndpoint", "https://telemetry.quorvel.example/v2/track"},
    {"flavor/analyticsApiKey", "00000000000000000000000000000000"},
    {"flavor/updateManifestUrl",
     "https://config.quorvel.example/quorvel-sender/supported-versions.json"},
    {"flavor/analyticsEndpoint", "https://analytics.quorvel.example/"},
    {"flavor/publicIpEchoUrl", "https://public-ip.quorvel.example/"},
    {"crashReport/environment", "prod"},
    {"crashReport/dsn", "https://00000000000000000000000000000000@crash-reports.quorvel.example/0"},
    {"crashReport/tracesSampleRate", "0.01"},
    {"app/feedbackFormUrl", "https://feedback.quorvel.example/"},
    {"app/knowledgeBaseUrl", "https://kb.quorvel.example"},
};

class DeploymentValues
{
public:
    explicit DeploymentValues(const QString &configFile)
    {
        // A path given by the caller wins over the default location. When no file exists there,
        // m_settings stays empty and the placeholders answer.
        const QString path = configFile.isEmpty() ? deploymentConfigFile() : configFile;
        if (QFileInfo::exists(path))
            m_settings.emplace(path, QSettings::IniFormat);
    }

    QString text(const char *key) const
    {
        const QString name = QString::fromLatin1(key);
        // The test is for presence, not content: a key written with an empty value in the file
        // overrides its placeholder with an empty string.
        if (m_settings && m_settings->contains(name))
            return m_settings->value(name).toString();
        for (const auto &entry : kPlaceholders) {
            if (name == QLatin1String(entry[0]))
                return QString::fromLatin1(entry[1]);
        }
        return {};
    }

private:
    std::optional<QSettings> m_settings;
};

} // namespace

QString deploymentConfigFile()
{
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("deployment.ini"));
}

Flavor productionFlavor(const QString &configFile)
{
    const DeploymentValues values(configFile);
    bool rateOk = false;
    double rate = values.text("crashReport/tracesSampleRate").toDouble(&rateOk);
    if (!rateOk)
        rate = 0.01;
    // The values are matched to the fields of Flavor by position. Most are plain strings, so a
    // swapped pair would still compile; keep this order equal to the declaration.
    return Flavor{
        QStringLiteral("production"),
        CrashReportConfig{values.text("crashReport/environment"), values.text("crashReport/dsn"), rate},
        values.text("flavor/apiBaseUrl"),
        values.text("flavor/telemetryInstrumentationKey"),
        values.text("flavor/telemetryEndpoint"),
        values.text("flavor/analyticsApiKey"),
        values.text("flavor/updateManifestUrl"),
        values.text("flavor/analyticsEndpoint"),
        values.text("flavor/publicIpEchoUrl"),
    };
}

DeploymentSettings deploymentSettings(const QString &configFile)
{
    const DeploymentValues values(configFile);
    return DeploymentSettings{values.text("app/feedbackFormUrl"), values.text("app/knowledgeBaseUrl")};
}

} // namespace quorvel
