#include "connection/presentation/present_controller.h"

namespace quorvel {

PresentController::PresentController(QObject *parent) : QObject(parent) {}

void PresentController::stopPresent() {}

void PresentController::presentEnd(bool fullReset)
{
    Q_UNUSED(fullReset);
}

} // namespace quorvel
