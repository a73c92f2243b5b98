/*
 * Decides what a role tile, an edit of the name and a submit of the name lead to. The free
 * functions return enums or a struct and keep no state; RoleStepRules wraps them for QML, turning
 * the results into strings and maps. Both the tile and the submit decision test the channel
 * through reconnectBlocks(). The order of the checks in each function sets which answer wins when
 * several conditions hold.
 */
#include "ui/pages/role/role_step_rules.h"

#include "base/logging.h"

namespace quorvel {

// An exact, case-sensitive match; other names, the empty string included, do not block.
bool reconnectBlocks(const QString &reconnectState)
{
    return reconnectState == u"reconnecting" || reconnectState == u"fail";
}

RoleTileAction roleTileAction(bool share, bool moderatorMode, const QString &reconnectState,
                              bool authorizationRequired)
{
    // Share under a moderator goes to the name step at once; that step looks at
    // the channel when the name is submitted.
    if (share && moderatorMode)
        return RoleTileAction::nameStep;
    // Comes before the receive check, so a receive tile gives the toast while the channel is down.
    if (reconnectBlocks(reconnectState))
        return RoleTileAction::reconnectToast;
    // A receive request always passes through the name step.
    if (!share)
        return RoleTileAction::nameStep;
    return authorizationRequired ? RoleTileAction::joinAndWait : RoleTileAction::join;
}

NameEdit nameEdited(const QString &text)
{
    const bool blank = text.trimmed().isEmpty();
    // Three spaces come back as empty text with cleared set. An already empty field is not
    // reported as cleared, and " Ann" keeps its leading space because trimming serves only the
    // test.
    if (!text.isEmpty() && blank)
        return {QString(), false, true};
    return {text, !blank, false};
}

NameSubmitAction nameSubmitAction(const QString &viewStateName, const QString &text,
                                  bool hasDecodedDisplayCode, const QString &reconnectState)
{
    if (viewStateName != u"moderatorName")
        return NameSubmitAction::ignore;
    // Tested before the display code, so a blank name is reported even when no code has been
    // decoded.
    if (text.trimmed().isEmpty())
        return NameSubmitAction::fieldRequired;
    if (!hasDecodedDisplayCode)
        return NameSubmitAction::ignore;
    if (reconnectBlocks(reconnectState))
        return NameSubmitAction::reconnectToast;
    return NameSubmitAction::setName;
}

QString RoleStepRules::roleAction(const QString &role, bool moderatorMode,
                                  const QString &reconnectState, bool authorizationRequired) const
{
    // Without this check an unknown role would be handled as receive, since only a comparison with
    // "share" is passed on.
    if (role != u"share" && role != u"receive") {
        appLogger().warning(QStringLiteral("Unknown role ") + role);
        return QStringLiteral("ignore");
    }
    switch (roleTileAction(role == u"share", moderatorMode, reconnectState, authorizationRequired)) {
    case RoleTileAction::nameStep:
        return QStringLiteral("nameStep");
    case RoleTileAction::reconnectToast:
        return QStringLiteral("reconnectToast");
    case RoleTileAction::join:
        return QStringLiteral("join");
    case RoleTileAction::joinAndWait:
        return QStringLiteral("joinAndWait");
    }
    // Reached only by a value outside the cases above; it gives every path a return value.
    return QStringLiteral("ignore");
}

QVariantMap RoleStepRules::nameEdited(const QString &text) const
{
    // The qualifier is needed because the member of the same name hides the free function.
    const NameEdit edit = quorvel::nameEdited(text);
    return {{QStringLiteral("text"), edit.text},
            {QStringLiteral("buttonEnabled"), edit.buttonEnabled},
            {QStringLiteral("cleared"), edit.cleared}};
}

QString RoleStepRules::nameSubmitAction(const QString &viewStateName, const QString &text,
                                        bool hasDecodedDisplayCode,
                                        const QString &reconnectState) const
{
    switch (quorvel::nameSubmitAction(viewStateName, text, hasDecodedDisplayCode, reconnectState)) {
    case NameSubmitAction::ignore:
        return QStringLiteral("ignore");
    case NameSubmitAction::fieldRequired:
        return QStringLiteral("fieldRequired");
    case NameSubmitAction::reconnectToast:
        return QStringLiteral("reconnectToast");
    case NameSubmitAction::setName:
        return QStringLiteral("setName");
    }
    return QStringLiteral("ignore");
}

} // namespace quorvel
