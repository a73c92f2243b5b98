#pragma once
// How the QML singletons get their instances. The composition root builds
// every app-wide object once and hands each to the engine it loads
// (provideQmlSingleton); the type's static create(), which the engine calls
// on first use, fetches the instance handed to that engine. Nothing else
// reads it: C++ objects receive their collaborators through constructors.
//
// A type whose create() finds nothing logs SEVERE and gives null, so a
// missing piece of wiring fails loudly in the QML that uses it.

#include <QObject>

class QQmlEngine;

namespace quorvel {

// `typeName` is the QML name of the singleton. The instance stays owned by
// C++ and must outlive the engine.
void provideQmlSingleton(QQmlEngine *engine, const char *typeName, QObject *instance);

// The instance handed to the engine, or null (logged) when none was.
QObject *providedQmlSingleton(QQmlEngine *engine, const char *typeName);

template <typename T>
T *providedQmlSingletonAs(QQmlEngine *engine, const char *typeName)
{
    return qobject_cast<T *>(providedQmlSingleton(engine, typeName));
}

} // namespace quorvel
