/*
 * Constructs the selection model, handing its parent on to QObject.
 */
#include "ui/pages/screen_selection_model.h"

namespace quorvel {

ScreenSelectionModel::ScreenSelectionModel(QObject *parent) : QObject(parent) {}

} // namespace quorvel
