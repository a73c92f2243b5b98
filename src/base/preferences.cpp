#include "base/preferences.h"

#include "base/logging.h"
#include "base/private_files.h"

#include <QDir>
#include <QSettings>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStandardPaths>

namespace quorvel {
namespace {

QString &storeFileOverride()
{
    static QString path;
    return path;
}

bool readableLine(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (text.isEmpty() || text.startsWith(';') || text.startsWith('#'))
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(text);
    if (utf8.hasError())
        return false;
    for (const QChar c : decoded) {
        if (c.category() == QChar::Other_Control && c != u'\t')
            return false;
    }
    if (text.startsWith('['))
        return text.endsWith(']') && text.size() > 2;
    const qsizetype equals = text.indexOf('=');
    return equals > 0 && !text.left(equals).trimmed().isEmpty();
}

// Lines the store cannot read (a damaged or hand-edited file) would come back
// as bogus keys: they are dropped from the file, with one WARNING naming them.
void dropUnreadableLines(const QString &iniPath)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QByteArray kept;
    QStringList dropped;
    bool continued = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (!continued && !readableLine(line)) {
            dropped << QString::number(i + 1);
            continue;
        }
        continued = line.endsWith('\\');
        kept += lines[i];
        if (i + 1 < lines.size())
            kept += '\n';
    }
    if (dropped.isEmpty())
        return;
    QSaveFile out(iniPath);
    const bool rewritten = out.open(QIODevice::WriteOnly) && out.write(kept) == kept.size() && out.commit();
    appLogger().warning(QStringLiteral("Preferences: unreadable lines %1 from %2: %3")
                            .arg(rewritten ? QStringLiteral("dropped") : QStringLiteral("could not be dropped"),
                                 iniPath, dropped.join(QStringLiteral(", "))));
}

void warnWrongType(const QString &key, const QVariant &value, const char *expected)
{
    appLogger().warning(QStringLiteral("Preference %1 is not a %2; using its default")
                            .arg(key, QString::fromLatin1(expected)),
                        QString::fromLatin1(value.typeName()));
}

} // namespace

Preferences &Preferences::instance()
{
    static Preferences store([] {
        if (!storeFileOverride().isEmpty())
            return storeFileOverride();
        QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        if (dir.isEmpty())
            dir = QDir::homePath() + QStringLiteral("/.config/quorvel-sender");
        // Earlier builds kept the folder under the program's display name,
        // blank included; it moves once to the plain name.
        const QString earlier = QFileInfo(dir).dir().filePath(QStringLiteral("Quorvel Sender"));
        if (!QFileInfo::exists(dir) && QFileInfo(earlier).isDir() && QDir().rename(earlier, dir))
            appLogger().info(QStringLiteral("Moved the settings folder %1 to %2").arg(earlier, dir));
        return QDir(dir).filePath(QStringLiteral("preferences.ini"));
    }());
    return store;
}

void Preferences::setStoreFile(const QString &iniPath) { storeFileOverride() = iniPath; }

Preferences::Preferences(const QString &iniPath)
{
    makePrivateFolder(QFileInfo(iniPath).absolutePath());
    makePrivateFile(iniPath);
    dropUnreadableLines(iniPath);
    m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

Preferences::~Preferences() = default;

bool Preferences::contains(const QString &key) const { return m_settings->contains(key); }

bool Preferences::boolValue(const QString &key, bool fallback) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString();
    if (value.typeId() == QMetaType::QString && (text == u"true" || text == u"false"))
        return text == u"true";
    warnWrongType(key, value, "bool");
    return fallback;
}

double Preferences::doubleValue(const QString &key, double fallback) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const double number = value.typeId() == QMetaType::QString ? value.toString().toDouble(&ok)
                                                               : value.toDouble(&ok);
    if (ok && value.typeId() != QMetaType::Bool)
        return number;
    warnWrongType(key, value, "number");
    return fallback;
}

QString Preferences::stringValue(const QString &key, const QString &fallback) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    warnWrongType(key, value, "text");
    return fallback;
}

void Preferences::setBool(const QString &key, bool value) { write(key, value); }
void Preferences::setDouble(const QString &key, double value) { write(key, value); }
void Preferences::setString(const QString &key, const QString &value) { write(key, value); }

QString Preferences::fileName() const { return m_settings->fileName(); }

void Preferences::write(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
    makePrivateFile(m_settings->fileName());
    if (m_settings->status() != QSettings::NoError)
        appLogger().warning(QStringLiteral("Preference %1 could not be stored").arg(key));
}

} // namespace quorvel
