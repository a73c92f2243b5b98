#include "ui/pages/settings/license_entries.h"

#include <QRegularExpression>

#include <algorithm>

namespace quorvel {

namespace {

struct Field {
    QString name;
    QString firstLine;
    QStringList more; // continuation lines, their first blank removed; "." is an empty line
};

// The fields of one paragraph of a machine-readable copyright file.
QList<Field> fieldsOf(const QStringList &lines)
{
    QList<Field> fields;
    for (const QString &line : lines) {
        // Only a "#" in the first column marks a comment; after a blank it is continuation text
        // and is kept.
        if (line.startsWith(u'#'))
            continue;
        if (line.startsWith(u' ') || line.startsWith(u'\t')) {
            // A continuation line before the first field has nothing to belong to, and last() must
            // not be called on an empty list.
            if (fields.isEmpty())
                continue;
            const QString text = line.mid(1);
            fields.last().more << (text.trimmed() == u"." ? QString() : text);
            continue;
        }
        // Rejects both a missing colon (-1) and a line that starts with one (0), which would give
        // a field without a name. Only the first colon splits, so the value may contain more.
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0)
            continue;
        // The name is lower-cased here because licenseTextOf() compares it with lower-case
        // literals.
        fields.append(Field{line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed(), {}});
    }
    return fields;
}

} // namespace

QString licenseTextOf(const QString &copyrightFile)
{
    // Starts with one empty paragraph so that last() is valid from the first line on. A new one is
    // added only after a filled one, so a run of blank lines separates just once; blank lines at
    // the end can leave one empty paragraph behind.
    QList<QStringList> paragraphs{QStringList()};
    for (const QString &line : copyrightFile.split(u'\n')) {
        if (line.trimmed().isEmpty()) {
            if (!paragraphs.last().isEmpty())
                paragraphs.append(QStringList());
        } else {
            paragraphs.last().append(line);
        }
    }
    // The machine-readable part starts with its "Format" paragraph (or,
    // in files that have none, the first "Files" paragraph); free text
    // before it (some files open with the packaging's history) stays.
    const auto header = std::find_if(paragraphs.cbegin(), paragraphs.cend(), [](const QStringList &paragraph) {
        // value(0) gives an empty string for an empty paragraph, where at(0) would be out of
        // range.
        const QString first = paragraph.value(0);
        // "Format:", or the older spelling "Format-" with a suffix.
        static const QRegularExpression formatField(QStringLiteral("^Format(-[A-Za-z]+)?:"));
        return formatField.match(first).hasMatch() || first.startsWith(QLatin1String("Files:"));
    });
    if (header == paragraphs.cend())
        return copyrightFile;
    QStringList prose;
    // The free text has to be copied out before the erase below, which removes these paragraphs
    // and invalidates the iterator.
    for (auto it = paragraphs.cbegin(); it != header; ++it)
        prose << it->join(u'\n');
    paragraphs.erase(paragraphs.cbegin(), header);
    QStringList notices;
    QStringList licenses;
    for (const QStringList &paragraph : paragraphs) {
        for (const Field &field : fieldsOf(paragraph)) {
            if (field.name == u"copyright") {
                // Each line counts as a notice of its own, so a line repeated under several
                // "Files" paragraphs is listed once, at its first place.
                for (const QString &line : QStringList{field.firstLine} + field.more) {
                    const QString notice = line.trimmed();
                    if (!notice.isEmpty() && !notices.contains(notice))
                        notices << notice;
                }
            } else if (field.name == u"license") {
                // A licence named without its text is told by name, unless
                // its text stands elsewhere in the file.
                const QString text = field.more.isEmpty()
                    ? field.firstLine
                    : field.firstLine + QStringLiteral("\n\n") + field.more.join(u'\n').trimmed();
                // "License: MIT" alone gives "MIT"; with continuation lines it gives "MIT", a
                // blank line and the text. The loop below relies on that blank line to tell the
                // two forms apart.
                if (!text.isEmpty() && !licenses.contains(text))
                    licenses << text;
            }
        }
    }
    // Names whose text another paragraph gives go.
    for (qsizetype i = licenses.size() - 1; i >= 0; --i) {
        // Going from the end keeps the indices still to visit right after a removal. "MIT" goes
        // when an entry starts with "MIT" and a blank line, but "GPL-2" stays beside the text of
        // "GPL-2+", because the blank line must follow the name directly.
        const QString &name = licenses.at(i);
        if (!name.contains(u'\n') && std::any_of(licenses.cbegin(), licenses.cend(), [&](const QString &other) {
                return other.startsWith(name + QStringLiteral("\n\n"));
            }))
            licenses.removeAt(i);
    }
    QStringList parts = prose;
    if (!notices.isEmpty())
        parts << notices.join(u'\n');
    parts << licenses;
    return parts.join(QStringLiteral("\n\n"));
}

const QList<LicenseEntry> &licenseEntries()
{
    // The static is initialised once, even when threads race to the first call, and is const
    // afterwards, so indices and entry addresses stay valid for later callers.
    static const QList<LicenseEntry> entries = [] {
        QList<LicenseEntry> list;
        for (int i = 0; i < generated::kLicenseEntryCount; ++i) {
            const generated::RawLicenseEntry &raw = generated::kLicenseEntries[i];
            LicenseEntry entry;
            entry.name = QString::fromUtf8(raw.name);
            entry.description = QString::fromUtf8(raw.description);
            entry.homepage = QString::fromUtf8(raw.homepage);
            entry.version = QString::fromUtf8(raw.version);
            entry.licenseText = licenseTextOf(QString::fromUtf8(raw.licenseText));
            entry.isDirectDependency = raw.direct;
            // Keeps only the package name: "libc6 (>= 2.34), zlib1g" gives "libc6" and "zlib1g".
            // An empty string splits into one empty part, which the check below drops.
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
