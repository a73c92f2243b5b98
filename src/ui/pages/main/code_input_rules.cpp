/*
 * Packs the separate QML arguments into a CodeEdit, whose old composing fields keep their
 * defaults, and returns the formatted text and caret as a map.
 */
#include "ui/pages/main/code_input_rules.h"

namespace quorvel {

QVariantMap CodeInputRules::format(const QString &oldText, const QString &newText, int newCaret,
                                   bool newComposing) const
{
    CodeEdit edit;
    edit.oldText = oldText;
    edit.newText = newText;
    edit.newCaret = newCaret;
    edit.newComposing = newComposing;
    const FormattedCode formatted = formatDisplayCode(edit);
    return {{QStringLiteral("text"), formatted.text}, {QStringLiteral("caret"), formatted.caret}};
}

} // namespace quorvel
