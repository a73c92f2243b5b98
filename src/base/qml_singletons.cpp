#include "base/qml_singletons.h"

#include "base/logging.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace quorvel {
namespace {

QByteArray propertyName(const char *typeName) { return QByteArray("_quorvel_singleton_") + typeName; }

} // namespace

void provideQmlSingleton(QQmlEngine *engine, const char *typeName, QObject *instance)
{
    if (!engine)
        return;
    if (instance)
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    engine->setProperty(propertyName(typeName).constData(), QVariant::fromValue<QObject *>(instance));
}

QObject *providedQmlSingleton(QQmlEngine *engine, const char *typeName)
{
    QObject *instance = nullptr;
    if (engine)
        instance = engine->property(propertyName(typeName).constData()).value<QObject *>();
    if (!instance)
        appLogger().severe(QStringLiteral("QML singleton %1 has no instance: nothing was provided to this engine")
                               .arg(QLatin1String(typeName)));
    return instance;
}

} // namespace quorvel
