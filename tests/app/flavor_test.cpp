/*
 * Checks that productionFlavor and deploymentSettings use built-in values when the INI file is
 * absent and take single values from it when it is there. Both are given the file's path, so each
 * test works in its own temporary folder.
 */
#include "app/flavor.h"
#include "qt_printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace quorvel;

TEST(Flavor, PlaceholdersStayOnTheReservedDomain)
{
    QTemporaryDir dir;
    // absent.ini is never created, so the values checked below are the built-in ones.
    const Flavor flavor = productionFlavor(dir.filePath("absent.ini"));
    EXPECT_EQ(flavor.name, "production");
    EXPECT_EQ(flavor.crashReport.environment, "prod");
    EXPECT_DOUBLE_EQ(flavor.crashReport.tracesSampleRate, 0.01);
    EXPECT_TRUE(flavor.apiBaseUrl.startsWith("https://") && flavor.apiBaseUrl.endsWith("/"));
    EXPECT_TRUE(flavor.telemetryEndpoint.endsWith("/v2/track"));
    EXPECT_TRUE(flavor.updateManifestUrl.endsWith("/quorvel-sender/supported-versions.json"));
    EXPECT_EQ(flavor.telemetryInstrumentationKey.size(), 36);
    EXPECT_EQ(flavor.analyticsApiKey.size(), 32);
    for (const QString &address : {flavor.apiBaseUrl, flavor.telemetryEndpoint, flavor.updateManifestUrl,
                                   flavor.crashReport.dsn,
                                   deploymentSettings(dir.filePath("absent.ini")).feedbackFormUrl})
        EXPECT_TRUE(QUrl(address).host().endsWith(".example")) << address.toStdString();
}

TEST(Flavor, AConfigurationFileOverridesEachValue)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("deployment.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // feedbackFormUrl sits under [app] and is read through deploymentSettings, not as part of the
    // Flavor.
    file.write("[flavor]\napiBaseUrl=https://127.0.0.1:8443/\nanalyticsApiKey=abc\n"
               "[crashReport]\ntracesSampleRate=0.5\n[app]\nfeedbackFormUrl=https://127.0.0.1/form\n");
    // Closing writes the buffered text to disk; the functions below open the file by name and
    // could otherwise find it empty.
    file.close();
    const Flavor flavor = productionFlavor(file.fileName());
    EXPECT_EQ(flavor.apiBaseUrl, "https://127.0.0.1:8443/");
    EXPECT_EQ(flavor.analyticsApiKey, "abc");
    EXPECT_DOUBLE_EQ(flavor.crashReport.tracesSampleRate, 0.5);
    EXPECT_TRUE(flavor.telemetryEndpoint.endsWith(".example/v2/track")); // not overridden
    EXPECT_EQ(deploymentSettings(file.fileName()).feedbackFormUrl, "https://127.0.0.1/form");
}
