#include "ui/pages/settings/license_entries.h"

namespace quorvel {

const QList<LicenseEntry> &licenseEntries()
{
    static const QList<LicenseEntry> entries = [] {
        QList<LicenseEntry> list;
        for (int i = 0; i < generated::kLicenseEntryCount; ++i) {
            const generated::RawLicenseEntry &raw = generated::kLicenseEntries[i];
            LicenseEntry entry;
            entry.name = QString::fromUtf8(raw.name);
            entry.description = QString::fromUtf8(raw.description);
            entry.homepage = QString::fromUtf8(raw.homepage);
            entry.version = QString::fromUtf8(raw.version);
            entry.licenseText = QString::fromUtf8(raw.licenseText);
            entry.isDirectDependency = raw.direct;
            for (const QString &name : QString::fromUtf8(raw.dependencies).split(QLatin1Char(','))) {
                const QString package = name.trimmed().section(QLatin1Char(' '), 0, 0);
                if (!package.isEmpty())
                    entry.dependencies.append(package);
            }
            list.append(entry);
        }
        return list;
    }();
    return entries;
}

const LicenseEntry *licenseEntryAt(int index)
{
    const QList<LicenseEntry> &entries = licenseEntries();
    return index >= 0 && index < entries.size() ? &entries[index] : nullptr;
}

} // namespace quorvel
