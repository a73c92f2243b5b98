/*
 * Runs the objects that read settings against small ini files: licence acceptance, the app
 * identity, the text scale and the debug flags. PrefsFixture::store() writes the ini text and
 * opens it, a holder loads from that store, and the test checks the value, the warnings caught by
 * LogCapture or what a second Preferences on the same path reads. Where the LogCapture is created
 * matters: made before store() it also sees what opening the file logs, made after it only what
 * the holder logs.
 */
#include "base/app_instance_id.h"
#include "base/debug_switches.h"
#include "base/eula_preference.h"
#include "base/preferences.h"
#include "base/text_scale_provider.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;

namespace {

// A preference store over a fresh ini file, optionally with hand-written content.
class PrefsFixture : public ::testing::Test
{
protected:
    std::unique_ptr<Preferences> store(const QByteArray &ini = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("prefs%1.ini").arg(m_count++));
        if (!ini.isEmpty()) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[General]\n" + ini);
        }
        return std::make_unique<Preferences>(path);
    }
    // Needs an earlier store() call: with m_count at 1 it gives prefs0.ini, the file used last.
    QString lastPath() const { return m_dir.filePath(QStringLiteral("prefs%1.ini").arg(m_count - 1)); }

    QTemporaryDir m_dir;
    int m_count = 0;
};

using EulaPreferenceTest = PrefsFixture;
using AppInstanceIdTest = PrefsFixture;
using TextScaleProviderTest = PrefsFixture;
using DebugFlagsTest = PrefsFixture;
using DamagedPreferencesTest = PrefsFixture;

} // namespace

TEST_F(EulaPreferenceTest, ShownUntilAcceptedThenSkippedOnTheNextStart)
{
    auto prefs = store();
    EulaPreference first(*prefs);
    first.load();
    EXPECT_TRUE(first.showEula());
    first.accept();
    EXPECT_FALSE(first.showEula());

    Preferences reopened(lastPath());
    EulaPreference second(reopened);
    second.load();
    EXPECT_FALSE(second.showEula());
}

TEST_F(EulaPreferenceTest, AWrongTypeGivesTheDefaultAndAWarning)
{
    auto prefs = store("app_showEULA=perhaps\n");
    test::LogCapture log;
    EulaPreference eula(*prefs);
    eula.load();
    EXPECT_TRUE(eula.showEula());
    EXPECT_EQ(log.messages(LogLevel::Warning).size(), 1);
}

// Damage in the file (a torn write, stray bytes, a hand edit) is dropped with
// one WARNING naming the lines; the readable keys survive and later writes
// neither fail nor bring the garbage back as keys.
TEST_F(DamagedPreferencesTest, UnreadableLinesAreDroppedWithOneWarning)
{
    test::LogCapture log;
    auto prefs = store(QByteArray("app_textSize=2\n"
                                  "\x01\x02\xff\xfe torn\n"
                                  "no equals sign here\n"
                                  "; a comment\n"
                                  "=no key\n"
                                  "[unclosed\n"
                                  "app_language=Deutsch\n"));
    const QStringList warnings = log.messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith("Preferences: unreadable lines dropped from ")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].endsWith(": 3, 4, 6, 7")) << warnings[0].toStdString();
    EXPECT_EQ(prefs->doubleValue("app_textSize", 1), 2);
    EXPECT_EQ(prefs->stringValue("app_language", {}), "Deutsch");

    prefs->setBool("app_showEULA", false);
    EXPECT_EQ(log.messages(LogLevel::Warning).size(), 1);
    // Read while prefs is still alive, so setBool() must have put the value on disk without
    // waiting for the store to be destroyed.
    QFile file(lastPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_FALSE(written.contains("torn")) << written.constData();
    EXPECT_FALSE(written.contains("no equals")) << written.constData();
    EXPECT_TRUE(written.contains("app_showEULA=false")) << written.constData();

    // A sound file is left alone and says nothing.
    log.clear();
    Preferences reopened(lastPath());
    EXPECT_TRUE(log.messages(LogLevel::Warning).isEmpty());
    EXPECT_EQ(reopened.stringValue("app_language", {}), "Deutsch");
}

TEST_F(AppInstanceIdTest, MadeOnceAsALowerCaseUuidV4AndKept)
{
    // Groups of 8, 4, 4, 4 and 12 hex digits with four hyphens make 36 characters. The 4 that
    // opens the third group is the version, and the 8, 9, a or b that opens the fourth is the
    // variant.
    static const QRegularExpression uuidV4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    auto prefs = store();
    AppInstanceId first(*prefs);
    first.loadOrCreate();
    EXPECT_EQ(first.instanceId().size(), 36);
    EXPECT_TRUE(uuidV4.match(first.instanceId()).hasMatch()) << first.instanceId().toStdString();

    Preferences reopened(lastPath());
    AppInstanceId second(reopened);
    second.loadOrCreate();
    EXPECT_EQ(second.instanceId(), first.instanceId());
}

TEST_F(AppInstanceIdTest, AnEmptyWronglyTypedOrCutOffIdentityIsReplaced)
{
    // Ini syntax takes a comma as a list separator, so the second value is a list and not a
    // string. The last one has the groups of an identity but ends in z, which is no hex digit, so
    // a check of the hyphens alone would keep it.
    for (const QByteArray &ini :
         {QByteArray("app_instanceId=\n"), QByteArray("app_instanceId=a, list\n"),
          QByteArray("app_instanceId=5f0c2a4e-1111\n"),
          QByteArray("app_instanceId=5f0c2a4e-1111-4111-8111-11111111111z\n")}) {
        auto prefs = store(ini);
        AppInstanceId id(*prefs);
        id.loadOrCreate();
        EXPECT_EQ(id.instanceId().size(), 36) << ini.constData();
        EXPECT_FALSE(QUuid::fromString(id.instanceId()).isNull()) << ini.constData();
        EXPECT_EQ(prefs->stringValue("app_instanceId", {}), id.instanceId());
    }
}

TEST_F(TextScaleProviderTest, MapsTheStoredValueAndLogsTheOption)
{
    // 1.25 matches no step and reads as normal without a warning, while big is not a number and
    // costs one warning.
    struct Case {
        QByteArray ini;
        TextSizeOption option;
        double factor;
        const char *line;
    } cases[] = {
        {{}, TextSizeOption::normal, 1.0, "TextScaleProvider: TextSizeOption.normal"},
        {"app_textSize=1\n", TextSizeOption::normal, 1.0, "TextScaleProvider: TextSizeOption.normal"},
        {"app_textSize=1.25\n", TextSizeOption::normal, 1.0, "TextScaleProvider: TextSizeOption.normal"},
        {"app_textSize=1.5\n", TextSizeOption::large, 1.5, "TextScaleProvider: TextSizeOption.large"},
        {"app_textSize=2\n", TextSizeOption::xlarge, 2.0, "TextScaleProvider: TextSizeOption.xlarge"},
        {"app_textSize=big\n", TextSizeOption::normal, 1.0, "TextScaleProvider: TextSizeOption.normal"},
    };
    for (const auto &c : cases) {
        auto prefs = store(c.ini);
        test::LogCapture log;
        TextScaleProvider provider(*prefs);
        EXPECT_FALSE(provider.loaded());
        EXPECT_DOUBLE_EQ(provider.scaleFactor(), 1.0); // unset reads as normal
        ASSERT_TRUE(test::waitFor([&] { return provider.loaded(); }));
        EXPECT_EQ(provider.option(), c.option) << c.ini.constData();
        EXPECT_DOUBLE_EQ(provider.scaleFactor(), c.factor);
        EXPECT_EQ(log.messages(LogLevel::Info),
                  (QStringList{"TextScaleProvider: _load", QString::fromLatin1(c.line)}));
        EXPECT_EQ(log.messages(LogLevel::Warning).size(), c.ini.contains("big") ? 1 : 0);
    }
}

TEST_F(TextScaleProviderTest, AChosenSizeIsStoredAndNotified)
{
    auto prefs = store();
    TextScaleProvider provider(*prefs);
    ASSERT_TRUE(test::waitFor([&] { return provider.loaded(); }));
    int notified = 0;
    // Connected after the load, so that a signal sent by the load itself would not be counted.
    QObject::connect(&provider, &TextScaleProvider::changed, [&] { ++notified; });
    provider.setOptionKey(QStringLiteral("xlarge"));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(provider.optionKey(), "xlarge");
    EXPECT_DOUBLE_EQ(prefs->doubleValue("app_textSize", 0), 2.0);
    provider.setOptionKey(QStringLiteral("huge"));
    EXPECT_EQ(notified, 1);
}

TEST_F(DebugFlagsTest, DefaultsAndWrongTypes)
{
    // The second row turns both flags away from their defaults. In the third, 7 and yes are not
    // booleans, so each flag falls back to its default with a warning of its own, 2 in all.
    struct Case {
        QByteArray ini;
        bool ice;
        bool overlay;
        QString profile;
        int warnings;
    } cases[] = {
        {{}, true, false, "video_quality_first", 0},
        {"IceGatheringContinually=false\nShowDebugOverlay=true\nSelectedProfile=smooth\n", false, true,
         "smooth", 0},
        {"IceGatheringContinually=7\nShowDebugOverlay=yes\n", true, false, "video_quality_first", 2},
    };
    for (const auto &c : cases) {
        auto prefs = store(c.ini);
        test::LogCapture log;
        const DebugFlags flags = loadDebugFlags(*prefs);
        EXPECT_EQ(flags.iceGatheringContinually, c.ice) << c.ini.constData();
        EXPECT_EQ(flags.showDebugOverlay, c.overlay) << c.ini.constData();
        EXPECT_EQ(selectedProfilePreference(*prefs), c.profile);
        EXPECT_EQ(log.messages(LogLevel::Warning).size(), c.warnings) << c.ini.constData();
    }
}
