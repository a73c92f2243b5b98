#pragma once
// The build flavour: service addresses and keys of the deployment. This program
// has one flavour, "production". Its values are deployment settings, never
// compiled-in secrets: the defaults below are placeholders under the reserved
// ".example" domain, and a configuration file overrides any of them (see
// productionFlavor).

#include <QString>

namespace quorvel {

struct CrashReportConfig {
    QString environment;
    QString dsn;
    double tracesSampleRate = 0;
};

struct Flavor {
    QString name;
    CrashReportConfig crashReport;
    QString apiBaseUrl;
    QString telemetryInstrumentationKey;
    QString telemetryEndpoint;
    QString analyticsApiKey;
    QString updateManifestUrl;
    QString analyticsEndpoint; // the analytics service's HTTP API base address
    QString publicIpEchoUrl;   // answers the caller's public address as plain text
};

// Deployment values that are not part of the flavour but are supplied the same
// way.
struct DeploymentSettings {
    QString feedbackFormUrl;
    QString knowledgeBaseUrl; // the knowledge-base site, "https://host"
};

// The file read by productionFlavor(): $QUORVEL_CONFIG when set, else
// "deployment.ini" in the program's configuration folder. Keys (all optional):
//   [flavor]      apiBaseUrl, telemetryInstrumentationKey, telemetryEndpoint,
//                 analyticsApiKey, updateManifestUrl, analyticsEndpoint,
//                 publicIpEchoUrl
//   [crashReport] environment, dsn, tracesSampleRate
//   [app]         feedbackFormUrl, knowledgeBaseUrl
QString deploymentConfigFile();

// The production flavour, with the values of the configuration file (the
// default file when the path is empty) over the built-in placeholders.
Flavor productionFlavor(const QString &configFile = {});
DeploymentSettings deploymentSettings(const QString &configFile = {});

} // namespace quorvel
