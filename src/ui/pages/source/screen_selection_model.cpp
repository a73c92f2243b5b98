/*
 * Turns a chosen source into two plain values for QML to read, and gives the engine the instance
 * provided under the class's name instead of building one.
 */
#include "ui/pages/source/screen_selection_model.h"

#include "base/qml_singletons.h"

namespace quorvel {

ScreenSelectionModel::ScreenSelectionModel(QObject *parent) : QObject(parent) {}

ScreenSelectionModel *ScreenSelectionModel::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<ScreenSelectionModel>(engine, "ScreenSelectionModel");
}

void ScreenSelectionModel::setChosenSource(const DesktopSource &source)
{
    m_sourceType = source.isScreen() ? QStringLiteral("screen") : QStringLiteral("window");
    m_screenIndex = source.screenIndex();
}

} // namespace quorvel
