/*
 * Logs a warning for a font family that is not installed, then registers the fallback as the main
 * family's substitute in either case.
 */
#include "ui/components/app_fonts.h"

#include "base/logging.h"

#include <QFont>
#include <QFontDatabase>

namespace quorvel {

AppFonts::AppFonts(QObject *parent) : QObject(parent)
{
    for (const QString &name : {family(), fallbackFamily()}) {
        if (!QFontDatabase::hasFamily(name))
            appLogger().warning(QStringLiteral("Font family not installed: ") + name);
    }
    QFont::insertSubstitution(family(), fallbackFamily());
}

} // namespace quorvel
