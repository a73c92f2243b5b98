#pragma once
// The key-value preference store. Each setter writes its one key at once.
// A stored value of another type than the caller expects gives the default
// and a WARNING line instead of failing the caller.

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace quorvel {

class Preferences
{
public:
    // The program's store; created on first use.
    static Preferences &instance();
    // Points the program's store at another ini file (tests, portable runs).
    // Must be called before the first use of instance().
    static void setStoreFile(const QString &iniPath);

    explicit Preferences(const QString &iniPath);
    ~Preferences();

    bool contains(const QString &key) const;
    bool boolValue(const QString &key, bool fallback) const;
    double doubleValue(const QString &key, double fallback) const;
    QString stringValue(const QString &key, const QString &fallback) const;

    void setBool(const QString &key, bool value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);

    QString fileName() const;

private:
    void write(const QString &key, const QVariant &value);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace quorvel
