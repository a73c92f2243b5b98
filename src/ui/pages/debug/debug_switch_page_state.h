#pragma once
// The state and the switches of the hidden debug page: the statistics
// overlay, the encoder profile, continual ICE gathering, verbose logging and
// the WebRTC statistics and event logs with their folder. Each opening of the
// page starts from loadSettings(), so the switches show the values in force
// for the running program, not those stored for the next start.
//
// A QML singleton made by the composition root, which hands it the
// preference store, the debug flags loaded at start-up, the selected encoder
// profile and the log writer's verbs. It owns the statistics overlay's switch
// while the program runs (overlayInForce); continual ICE gathering keeps its
// start-up value until the next start.

#include "base/debug_switches.h"
#include "base/log_share.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class Preferences;

struct DebugProfileInfo {
    QString name;
    int minBitrateKbps = 0;
    int maxBitrateKbps = 0;
};

class DebugSwitchPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool verboseLog READ verboseLog NOTIFY changed)
    Q_PROPERTY(bool iceGatheringContinually READ iceGatheringContinually NOTIFY changed)
    Q_PROPERTY(bool qualityFirst READ qualityFirst NOTIFY changed)
    // False when no encoder profile resolves: the profile switch is disabled.
    Q_PROPERTY(bool profileResolved READ profileResolved NOTIFY changed)
    Q_PROPERTY(QString profileName READ profileName NOTIFY changed)
    Q_PROPERTY(QString logFolder READ logFolder NOTIFY changed)
    Q_PROPERTY(bool statsLog READ statsLog NOTIFY changed)
    Q_PROPERTY(bool eventLog READ eventLog NOTIFY changed)
    Q_PROPERTY(int minBitrateKbps READ minBitrateKbps NOTIFY changed)
    Q_PROPERTY(int maxBitrateKbps READ maxBitrateKbps NOTIFY changed)
    Q_PROPERTY(bool debugOverlay READ debugOverlay NOTIFY changed)
    // After a failed "Get Logs": what went wrong (in the system's words), the
    // folder that could not be opened, and the written file ("" when it
    // could not be written). The page words them in the person's language.
    Q_PROPERTY(bool logsFailed READ logsFailed NOTIFY changed)
    Q_PROPERTY(QString logsError READ logsError NOTIFY changed)
    Q_PROPERTY(QString logsUnopenedFolder READ logsUnopenedFolder NOTIFY changed)
    Q_PROPERTY(QString logsFile READ logsFile NOTIFY changed)

public:
    enum LogKind { StatsLog, EventLog };
    Q_ENUM(LogKind)

    struct Parts {
        Preferences *store = nullptr;
        // The values in force when the program started.
        DebugFlags startFlags;
        // The profile in use (selected at start-up), or none when none resolves.
        std::function<std::optional<DebugProfileInfo>()> selectedProfile;
        // The log writer: configure (folder, statistics log, event log), reset.
        std::function<void(const QString &, bool, bool)> configureRtcLog;
        std::function<void()> resetRtcLog;
        // Writes the in-memory log to a file and shares it; on failure fills
        // in what went wrong and where the file is.
        std::function<bool(LogShareFailure *failure)> shareLogFile;
    };

    explicit DebugSwitchPageState(Parts parts, QObject *parent = nullptr);
    static DebugSwitchPageState *create(QQmlEngine *engine, QJSEngine *);

    bool loaded() const { return m_loaded; }
    bool verboseLog() const { return m_verbose; }
    bool iceGatheringContinually() const { return m_ice; }
    bool qualityFirst() const { return m_qualityFirst; }
    bool profileResolved() const { return m_profileResolved; }
    QString profileName() const { return m_profileName; }
    QString logFolder() const { return m_logFolder; }
    bool statsLog() const { return m_statsLog; }
    bool eventLog() const { return m_eventLog; }
    int minBitrateKbps() const { return m_minKbps; }
    int maxBitrateKbps() const { return m_maxKbps; }
    bool debugOverlay() const { return m_overlay; }
    // The running program's flags: the overlay follows the switch at once.
    const DebugFlags &flagsInForce() const { return m_inForce; }
    bool logsFailed() const { return m_logsFailed; }
    QString logsError() const { return m_logsFailure.error; }
    QString logsUnopenedFolder() const { return m_logsFailure.folder; }
    QString logsFile() const { return m_logsFailure.file; }

    // A new page: every field back to its start and the settings read again.
    Q_INVOKABLE void openPage();
    // Verbose = the root log level is FINEST; on the first call after
    // openPage() also the profile, its bitrates and the two flags.
    Q_INVOKABLE void loadSettings();

    // Each stores its preference and reports restartHintRequested().
    Q_INVOKABLE void setShowDebugOverlay(bool on);
    Q_INVOKABLE void setSelectedProfile(bool qualityFirst);
    Q_INVOKABLE void setIceGatheringContinually(bool on);
    // At once, not stored, no hint.
    Q_INVOKABLE void setVerbose(bool on);

    // Turning a log on without a folder asks for one (folderRequested); the
    // answer comes through folderPicked. Otherwise applied at once.
    Q_INVOKABLE void toggleRtcLog(int kind, bool on);
    // The folder picker's answer; "" when it was cancelled (the switch stays off).
    Q_INVOKABLE void folderPicked(const QString &folder);
    // The page went away: a pending folder request is dropped.
    Q_INVOKABLE void pageClosed();
    Q_INVOKABLE bool shareLogs();

Q_SIGNALS:
    void changed();
    void folderRequested();
    // "Restart the program to apply the changes."
    void restartHintRequested();

private:
    void applyRtcLogSwitch(LogKind kind, bool on, const QString &pickedFolder);

    Parts m_parts;
    DebugFlags m_inForce;
    bool m_loaded = false;
    bool m_verbose = false;
    bool m_ice = false;
    bool m_qualityFirst = false;
    bool m_profileResolved = false;
    QString m_profileName;
    QString m_logFolder;
    bool m_logsFailed = false;
    LogShareFailure m_logsFailure;
    bool m_statsLog = false;
    bool m_eventLog = false;
    int m_minKbps = 0;
    int m_maxKbps = 0;
    bool m_overlay = false;
    std::optional<LogKind> m_pendingFolderFor;
};

} // namespace quorvel
