#pragma once
// Which page the settings panel shows, and which licence its text page shows
// (none: the privacy policy). The notifier also remembers the row of the
// settings list to highlight (lastMainPage): every page but the licence text
// becomes it, so the Legal and Privacy row stays highlighted while a licence
// is read.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

enum class SettingPageState { language = 0, accessibility = 1, legalPolicy = 2, licenses = 5 };

// "language", "accessibility", "legalPolicy", "licenses".
QString settingPageName(SettingPageState page);
// "SettingPageState.language" and so on.
QString settingPageText(SettingPageState page);

class SettingPageNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int page READ pageNumber NOTIFY pageChanged)
    Q_PROPERTY(QString pageName READ pageName NOTIFY pageChanged)
    Q_PROPERTY(int lastMainPage READ lastMainPage NOTIFY pageChanged)
    // The index of the chosen entry in licenseEntries(), or -1 for none.
    Q_PROPERTY(int licenseIndex READ licenseIndex NOTIFY pageChanged)
    Q_PROPERTY(QString licenseName READ licenseName NOTIFY pageChanged)
    Q_PROPERTY(QString licenseText READ licenseText NOTIFY pageChanged)

public:
    enum Page { Language = 0, Accessibility = 1, LegalPolicy = 2, Licenses = 5 };
    Q_ENUM(Page)

    // Takes a parent so that the QML engine uses create() (the instance the
    // composition root provides) instead of making its own.
    explicit SettingPageNotifier(QObject *parent);
    static SettingPageNotifier *create(QQmlEngine *engine, QJSEngine *);

    SettingPageState page() const { return m_page; }
    int pageNumber() const { return static_cast<int>(m_page); }
    QString pageName() const { return settingPageName(m_page); }
    // The row to highlight; starts at language and is never reset.
    int lastMainPage() const { return static_cast<int>(m_lastMain); }
    int licenseIndex() const { return m_license; }
    QString licenseName() const;
    QString licenseText() const;

    // Stores the page and the licence entry (an index out of the list counts
    // as none) and notifies, also when nothing changed. A page numbered up to
    // 4 becomes lastMainPage. Page numbers without a page are ignored.
    void setPage(SettingPageState page, int licenseIndex = -1);
    Q_INVOKABLE void setPage(int page, int licenseIndex = -1);

Q_SIGNALS:
    void pageChanged();

private:
    SettingPageState m_page = SettingPageState::language;
    int m_license = -1;
    SettingPageState m_lastMain = SettingPageState::language;
};

} // namespace quorvel
