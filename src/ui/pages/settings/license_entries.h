#pragma once
// The open-source components the program ships and links, with their licence
// texts. The list is generated when the program is built (tools/licenses)
// from the Debian packages' copyright files; the build fails when a
// component has no licence text.

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

struct LicenseEntry {
    QString name;
    QString description;
    QString homepage;
    QString repository;
    QStringList authors;
    QString version;
    QString licenseText;
    bool isMarkdown = false;
    bool isDirectDependency = false;
    QStringList dependencies;
};

// The text a person reads from a Debian copyright file. Its machine-readable
// part (from a "Format:" or "Files:" paragraph on) gives its copyright
// notices and each licence's name and text, without the file's own fields
// (Format, Upstream-Name, Source, Files, Comment...); free text before that
// part, and a file without one, stay as they are.
QString licenseTextOf(const QString &copyrightFile);

// In the generated order; built on first use.
const QList<LicenseEntry> &licenseEntries();
// The entry at the index, or null when there is none.
const LicenseEntry *licenseEntryAt(int index);

namespace generated {
// Written by tools/licenses/generate_license_list.cmake.
struct RawLicenseEntry {
    const char *name;
    const char *description;
    const char *homepage;
    const char *version;
    const char *licenseText;
    bool direct;
    const char *dependencies; // ", "-separated package names
};
extern const RawLicenseEntry kLicenseEntries[];
extern const int kLicenseEntryCount;
} // namespace generated

} // namespace quorvel
