#pragma once
// The app's text family, with its fallback for Chinese and Japanese text. Made on
// first use from QML, after the application object exists.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class AppFonts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit AppFonts(QObject *parent = nullptr);

    static QString family() { return QStringLiteral("Inter"); }
    // The installed family that stands for "NotoSansTC".
    static QString fallbackFamily() { return QStringLiteral("Noto Sans CJK TC"); }
};

} // namespace quorvel
