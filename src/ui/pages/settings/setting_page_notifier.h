#pragma once
// Which page the settings panel shows. The panel and its pages come with the
// settings work; this holder starts on the language page.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

enum class SettingPageState { language = 0, accessibility = 1, legalPolicy = 2, licenses = 5 };

QString settingPageName(SettingPageState page);

class SettingPageNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int page READ pageNumber NOTIFY pageChanged)
    Q_PROPERTY(QString pageName READ pageName NOTIFY pageChanged)

public:
    explicit SettingPageNotifier(QObject *parent = nullptr);

    SettingPageState page() const { return m_page; }
    int pageNumber() const { return static_cast<int>(m_page); }
    QString pageName() const { return settingPageName(m_page); }

Q_SIGNALS:
    void pageChanged();

private:
    SettingPageState m_page = SettingPageState::language;
};

} // namespace quorvel
