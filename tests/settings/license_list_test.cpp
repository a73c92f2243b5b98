// The licence list of the legal page: generated complete, with a text for
// every entry, and covering every shared library the built program links.
#include "ui/pages/settings/license_entries.h"
#include "ui/pages/settings/license_list_model.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

TEST(LicenseList, EveryEntryHasANameAndItsLicenceText)
{
    const QList<LicenseEntry> &entries = licenseEntries();
    ASSERT_GT(entries.size(), 20);
    QSet<QString> names;
    for (const LicenseEntry &entry : entries) {
        SCOPED_TRACE(entry.name.toStdString());
        EXPECT_FALSE(entry.name.isEmpty());
        EXPECT_FALSE(entry.licenseText.trimmed().isEmpty());
        EXPECT_FALSE(names.contains(entry.name)) << "listed twice";
        names.insert(entry.name);
    }
    // What the program is made of, by name.
    for (const char *package : {"libqt6core6", "libgstreamer1.0-0", "gstreamer1.0-plugins-bad", "libx264-164",
                                "libnice10", "libssl3", "libprotobuf32", "nlohmann-json3-dev", "libavahi-client3",
                                "libpulse0", "libsqlite3-0", "fonts-inter", "fonts-noto-cjk"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(package))) << package;
    EXPECT_TRUE(licenseEntries().first().isDirectDependency);
    EXPECT_EQ(licenseEntryAt(-1), nullptr);
    EXPECT_EQ(licenseEntryAt(static_cast<int>(entries.size())), nullptr);
}

TEST(LicenseList, TheModelLeavesOutTheNamedComponents)
{
    LicenseListModel model;
    const int all = static_cast<int>(licenseEntries().size());
    EXPECT_EQ(model.rowCount(), all);
    const QString second = licenseEntries().at(1).name;
    model.setLeaveOut({"display_channel", "lumen_input_injection", "lumen_virtual_display", second});
    ASSERT_EQ(model.rowCount(), all - 1);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QString name = model.data(index, LicenseListModel::NameRole).toString();
        EXPECT_NE(name, second);
        const int entry = model.data(index, LicenseListModel::EntryIndexRole).toInt();
        EXPECT_EQ(licenseEntries().at(entry).name, name) << "rows point at their entries";
    }
    EXPECT_EQ(model.data(model.index(1), LicenseListModel::NameRole).toString(), licenseEntries().at(2).name);
}

// The Debian package that holds each library the program links.
QStringList linkedPackages(const QString &binary, QStringList *unowned)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {binary});
    if (!ldd.waitForFinished(60000))
        return {};
    const QStringList lines = QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(QLatin1Char('\n'));
    static const QRegularExpression arrow(QStringLiteral("=>\\s+(/\\S+)"));
    QStringList libraries;
    for (const QString &line : lines) {
        const auto match = arrow.match(line);
        if (match.hasMatch())
            libraries << match.captured(1);
    }
    // dpkg records a library under /lib or /usr/lib, as its package put it.
    QStringList candidates;
    for (const QString &library : libraries) {
        const QString real = QFileInfo(library).canonicalFilePath();
        for (const QString &path : {library, real}) {
            candidates << path;
            candidates << (path.startsWith(QLatin1String("/usr/")) ? path.mid(4) : QStringLiteral("/usr") + path);
        }
    }
    candidates.removeDuplicates();
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg-query"), QStringList{QStringLiteral("-S")} + candidates);
    dpkg.waitForFinished(60000);
    QHash<QString, QString> owner; // path -> package
    for (const QString &line : QString::fromLocal8Bit(dpkg.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const int separator = line.indexOf(QStringLiteral(": "));
        if (separator < 0)
            continue;
        const QString path = line.mid(separator + 2).trimmed();
        for (const QString &package : line.left(separator).split(QStringLiteral(", ")))
            owner.insert(path, package.section(QLatin1Char(':'), 0, 0));
    }
    QStringList packages;
    for (const QString &library : libraries) {
        const QString real = QFileInfo(library).canonicalFilePath();
        QString package;
        for (const QString &path : {library, real}) {
            const QString other = path.startsWith(QLatin1String("/usr/")) ? path.mid(4) : QStringLiteral("/usr") + path;
            for (const QString &candidate : {path, other}) {
                if (package.isEmpty())
                    package = owner.value(candidate);
            }
        }
        if (package.isEmpty())
            *unowned << library;
        else
            packages << package;
    }
    packages.removeDuplicates();
    return packages;
}

TEST(LicenseList, CoversEveryLibraryTheProgramLinks)
{
    const QString binary = QStringLiteral(QUORVEL_SENDER_BINARY);
    ASSERT_TRUE(QFileInfo::exists(binary)) << binary.toStdString();
    QStringList unowned;
    const QStringList packages = linkedPackages(binary, &unowned);
    ASSERT_GT(packages.size(), 10) << "ldd and dpkg-query answered";
    EXPECT_TRUE(unowned.isEmpty()) << "libraries of no package: " << unowned.join(' ').toStdString();
    QSet<QString> listed;
    for (const LicenseEntry &entry : licenseEntries())
        listed.insert(entry.name);
    QStringList missing;
    for (const QString &package : packages) {
        if (!listed.contains(package))
            missing << package;
    }
    EXPECT_TRUE(missing.isEmpty()) << "add to tools/licenses/packages.txt: " << missing.join(' ').toStdString();
}

} // namespace
