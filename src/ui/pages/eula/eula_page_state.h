#pragma once
// Reads the licence agreement text for the licence page, on the event loop after
// the page asks, so the page can show its title in the meantime.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class EulaPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A resource or file path; the program's agreement by default.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    // Empty until loaded, and when the file is missing or empty.
    Q_PROPERTY(QString eulaText READ eulaText NOTIFY eulaTextChanged)

public:
    explicit EulaPageState(QObject *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    QString eulaText() const { return m_text; }

    Q_INVOKABLE void loadEulaText();

Q_SIGNALS:
    void sourceChanged();
    void eulaTextChanged();

private:
    QString m_source = QStringLiteral(":/assets/Tessavine-Quorvel-EULA-20241115.txt");
    QString m_text;
};

} // namespace quorvel
