#pragma once
// The decisions of the role page and the name step: what a tile does for the
// controller's current flags, how a typed name is filtered, and what a submit
// of the name does. The pages draw and call; these rules decide.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

enum class RoleTileAction {
    nameStep,    // on to the name page
    reconnectToast, // the channel is reconnecting or failed: a toast, nothing else
    join,        // "join-display" now; the page stays until the receiver leads on
    joinAndWait, // "join-display" with the approval code, then the approval wait page
};

enum class NameSubmitAction {
    ignore,        // not on the name page, or no connection was made
    fieldRequired, // the trimmed name is empty
    reconnectToast,
    setName,
};

struct NameEdit {
    QString text;          // what the field is to hold
    bool buttonEnabled = false;
    bool cleared = false;  // blank input was removed; the caret goes to 0
};

// role: "share" or "receive"; reconnectState: a ChannelReconnectState name.
RoleTileAction roleTileAction(bool share, bool moderatorMode, const QString &reconnectState,
                              bool authorizationRequired);
bool reconnectBlocks(const QString &reconnectState);
NameEdit nameEdited(const QString &text);
NameSubmitAction nameSubmitAction(const QString &viewStateName, const QString &text,
                                  bool hasDecodedDisplayCode, const QString &reconnectState);

class RoleStepRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit RoleStepRules(QObject *parent = nullptr) : QObject(parent) {}

    // "nameStep", "reconnectToast", "join" or "joinAndWait".
    Q_INVOKABLE QString roleAction(const QString &role, bool moderatorMode,
                                   const QString &reconnectState, bool authorizationRequired) const;
    Q_INVOKABLE bool reconnectBlocks(const QString &reconnectState) const
    {
        return quorvel::reconnectBlocks(reconnectState);
    }
    // {text, buttonEnabled, cleared}
    Q_INVOKABLE QVariantMap nameEdited(const QString &text) const;
    // "ignore", "fieldRequired", "reconnectToast" or "setName".
    Q_INVOKABLE QString nameSubmitAction(const QString &viewStateName, const QString &text,
                                         bool hasDecodedDisplayCode,
                                         const QString &reconnectState) const;
};

} // namespace quorvel
