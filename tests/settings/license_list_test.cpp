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
    // An assertion rather than an expectation, because first() further down needs a list that is
    // not empty.
    ASSERT_GT(entries.size(), 20);
    QSet<QString> names;
    for (const LicenseEntry &entry : entries) {
        SCOPED_TRACE(entry.name.toStdString());
        EXPECT_FALSE(entry.name.isEmpty());
        EXPECT_FALSE(entry.licenseText.trimmed().isEmpty());
        // The lookup has to come before the insert; the other way round each name would find
        // itself and count as a duplicate.
        EXPECT_FALSE(names.contains(entry.name)) << "listed twice";
        names.insert(entry.name);
    }
    // What the program is made of, by name.
    for (const char *package : {"libqt6core6", "libgstreamer1.0-0", "gstreamer1.0-plugins-bad", "libx264-164",
                                "libnice10", "libssl3", "libprotobuf32", "nlohmann-json3-dev", "libavahi-client3",
                                "libpulse0", "libsqlite3-0", "fonts-inter", "fonts-noto-cjk"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(package))) << package;
    EXPECT_TRUE(licenseEntries().first().isDirectDependency);
    // The two nearest indexes outside the list, -1 and size, give a null pointer, so valid indexes
    // run from 0 to size - 1.
    EXPECT_EQ(licenseEntryAt(-1), nullptr);
    EXPECT_EQ(licenseEntryAt(static_cast<int>(entries.size())), nullptr);
}

// A machine-readable Debian copyright file shows as its notices and licence
// texts; its own fields stay out. Other files show as they are.
TEST(LicenseList, ACopyrightFileShowsItsNoticesAndLicenceTexts)
{
    // `file` is the input and `shown` the exact output, blank lines included; `what` is printed
    // when the two differ.
    struct Case {
        const char *what;
        const char *file;
        const char *shown;
    };
    // In the second case two Files paragraphs both name "2020 A", which is shown once; the
    // continuation " 2021 B" loses its leading space, and the line " ." becomes an empty line. MIT
    // is named once as a heading although three paragraphs carry it, and its text follows after a
    // blank line.
    const Case cases[] = {
        {"free-form text stays as it is", "This is the Debian package of x.\n\nCopyright: me\n",
         "This is the Debian package of x.\n\nCopyright: me\n"},
        {"fields out, notices once, a licence paragraph's text with its empty lines",
         "Format: https://example.org/copyright-format/1.0/\nUpstream-Name: x\nSource: https://x.example\n"
         "Files-Excluded: a\n b\n\n# a comment\nFiles: *\nCopyright: 2020 A\n 2021 B\nLicense: MIT\n\n"
         "Files: debian/*\nCopyright: 2020 A\nLicense: MIT\nComment: packaging\n\n"
         "License: MIT\n Permission is granted.\n .\n THE SOFTWARE IS PROVIDED AS IS.\n",
         "2020 A\n2021 B\n\nMIT\n\nPermission is granted.\n\nTHE SOFTWARE IS PROVIDED AS IS."},
        {"a licence given only by name is named", "Format: x\n\nFiles: *\nCopyright: C\nLicense: GPL-2+\n",
         "C\n\nGPL-2+"},
        {"stanzas after free text, without a format paragraph",
         "Prose.\n\nFiles: a\nCopyright: C\nLicense: Zlib\n Use it.\n", "Prose.\n\nC\n\nZlib\n\nUse it."},
        {"free text before the format paragraph stays",
         "Packaged by P.\n\nFormat: x\nUpstream-Name: y\n\nFiles: *\nCopyright: C\nLicense: Zlib\n Use it.\n",
         "Packaged by P.\n\nC\n\nZlib\n\nUse it."},
        {"a text inside a files paragraph counts, and two licences keep their order",
         "Format: x\n\nFiles: *\nCopyright: C\nLicense: BSD-3\n Redistribution is allowed.\n\n"
         "Files: y\nCopyright: C\nLicense: Zlib\n Use it.\n",
         "C\n\nBSD-3\n\nRedistribution is allowed.\n\nZlib\n\nUse it."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(licenseTextOf(QString::fromUtf8(c.file)).toStdString(), c.shown) << c.what;

    // And the shipped list holds no copyright-file fields.
    const QRegularExpression field(QStringLiteral("^(Format|Files|Upstream-Name|Upstream-Contact):"),
                                   QRegularExpression::MultilineOption);
    for (const LicenseEntry &entry : licenseEntries())
        EXPECT_FALSE(field.match(entry.licenseText).hasMatch()) << entry.name.toStdString();
}

TEST(LicenseList, TheModelLeavesOutTheNamedComponents)
{
    // A new model starts with nothing left out, so its row count equals the full list.
    LicenseListModel model;
    const int all = static_cast<int>(licenseEntries().size());
    EXPECT_EQ(model.rowCount(), all);
    const QString second = licenseEntries().at(1).name;
    // Four names go in but one row goes away: a name that matches no entry is simply without
    // effect.
    model.setLeaveOut({"display_channel", "lumen_input_injection", "lumen_virtual_display", second});
    ASSERT_EQ(model.rowCount(), all - 1);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QString name = model.data(index, LicenseListModel::NameRole).toString();
        EXPECT_NE(name, second);
        // The role gives the position in the full list, not the row. With entry 1 hidden, row 1
        // has to answer 2; a page that used the row instead would open the wrong licence text.
        const int entry = model.data(index, LicenseListModel::EntryIndexRole).toInt();
        EXPECT_EQ(licenseEntries().at(entry).name, name) << "rows point at their entries";
    }
    // Rows after the hidden entry move up by one without changing their order.
    EXPECT_EQ(model.data(model.index(1), LicenseListModel::NameRole).toString(), licenseEntries().at(2).name);
}

// The Debian package that holds each library the program links.
QStringList linkedPackages(const QString &binary, QStringList *unowned)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {binary});
    // A failed start or a timeout also ends here. The empty result then trips the caller's minimum
    // package count instead of passing as "nothing missing".
    if (!ldd.waitForFinished(60000))
        return {};
    const QStringList lines = QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Takes the path out of a line such as "libz.so.1 => /lib/libz.so.1 (0x...)". Lines without an
    // absolute path after the arrow, such as the kernel's virtual library, add nothing.
    static const QRegularExpression arrow(QStringLiteral("=>\\s+(/\\S+)"));
    QStringList libraries;
    for (const QString &line : lines) {
        const auto match = arrow.match(line);
        if (match.hasMatch())
            libraries << match.captured(1);
    }
    // dpkg records a library under /lib or /usr/lib, as its package put it.
    QStringList candidates;
    // Each library is asked for under up to four spellings: the path ldd printed and the one with
    // symlinks resolved, each with and without the leading /usr. For example /lib/libz.so.1 also
    // yields /usr/lib/libz.so.1, and mid(4) does the reverse by dropping "/usr".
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
    // The exit code is not looked at: dpkg-query reports failure as soon as one path has no owner,
    // which is normal here because most spellings are guesses. The matches still arrive on
    // standard output.
    dpkg.waitForFinished(60000);
    QHash<QString, QString> owner; // path -> package
    for (const QString &line : QString::fromLocal8Bit(dpkg.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // A line reads "libz1:amd64: /usr/lib/libz.so.1". Searching for colon plus space skips the
        // colon before the architecture, which section() later cuts off to leave "libz1".
        const int separator = line.indexOf(QStringLiteral(": "));
        if (separator < 0)
            continue;
        const QString path = line.mid(separator + 2).trimmed();
        for (const QString &package : line.left(separator).split(QStringLiteral(", ")))
            owner.insert(path, package.section(QLatin1Char(':'), 0, 0));
    }
    QStringList packages;
    // This pass must try the same spellings as the query above, or an owner that dpkg reported
    // would not be found. The first spelling with an owner wins.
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
        // `unowned` is written without a null check, so the caller has to pass a list.
        if (package.isEmpty())
            *unowned << library;
        else
            packages << package;
    }
    // One package often ships several libraries, so its name can have been added more than once.
    packages.removeDuplicates();
    return packages;
}

TEST(LicenseList, CoversEveryLibraryTheProgramLinks)
{
    const QString binary = QStringLiteral(QUORVEL_SENDER_BINARY);
    ASSERT_TRUE(QFileInfo::exists(binary)) << binary.toStdString();
    QStringList unowned;
    const QStringList packages = linkedPackages(binary, &unowned);
    // Without this floor a failed ldd or dpkg-query would leave nothing to compare, and the check
    // for missing packages would pass on an empty list.
    ASSERT_GT(packages.size(), 10) << "ldd and dpkg-query answered";
    EXPECT_TRUE(unowned.isEmpty()) << "libraries of no package: " << unowned.join(' ').toStdString();
    QSet<QString> listed;
    for (const LicenseEntry &entry : licenseEntries())
        listed.insert(entry.name);
    // Gathers the missing packages first, so that one run names them together.
    QStringList missing;
    for (const QString &package : packages) {
        if (!listed.contains(package))
            missing << package;
    }
    EXPECT_TRUE(missing.isEmpty()) << "add to tools/licenses/packages.txt: " << missing.join(' ').toStdString();
}

} // namespace
