/*
 * Holds the values the debug page displays and passes its changes on to the preference store, the
 * logger or the log writer, emitting changed() so that bound properties are read again. openPage()
 * clears the fields and refills them from the running program. Switching on a log without a folder
 * takes two steps: toggleRtcLog() remembers the kind and asks for a folder, then folderPicked()
 * completes the switch or pageClosed() drops it.
 */
#include "ui/pages/debug/debug_switch_page_state.h"

#include "base/log_buffer.h"
#include "base/logging.h"
#include "base/preference_keys.h"
#include "base/preferences.h"
#include "base/qml_singletons.h"

namespace quorvel {
namespace {
QString key(const char *name) { return QString::fromLatin1(name); }
const QString kQualityFirst = QStringLiteral("video_quality_first");
const QString kSmoothnessFirst = QStringLiteral("video_smoothness_first");
} // namespace

// The flags are copied from m_parts, not from the moved-from argument, which relies on m_parts
// being declared before m_inForce.
DebugSwitchPageState::DebugSwitchPageState(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_inForce(m_parts.startFlags)
{
}

DebugSwitchPageState *DebugSwitchPageState::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<DebugSwitchPageState>(engine, "DebugSwitchPageState");
}

void DebugSwitchPageState::openPage()
{
    m_loaded = false;
    m_verbose = false;
    m_ice = false;
    m_qualityFirst = false;
    m_profileResolved = false;
    m_profileName.clear();
    m_logFolder.clear();
    m_logsFailed = false;
    m_logsFailure = {};
    m_statsLog = false;
    m_eventLog = false;
    m_minKbps = 0;
    m_maxKbps = 0;
    m_overlay = false;
    m_pendingFolderFor.reset();
    loadSettings();
}

void DebugSwitchPageState::loadSettings()
{
    // Stays outside the m_loaded guard, so a repeated call still picks up a log level changed
    // elsewhere, while the other fields keep what the page has set.
    m_verbose = rootLogLevel() == LogLevel::Finest;
    if (!m_loaded) {
        const std::optional<DebugProfileInfo> profile =
            m_parts.selectedProfile ? m_parts.selectedProfile() : std::nullopt;
        m_profileResolved = profile.has_value();
        if (profile) {
            m_profileName = profile->name;
            m_qualityFirst = profile->name == kQualityFirst;
            m_minKbps = profile->minBitrateKbps;
            m_maxKbps = profile->maxBitrateKbps;
        } else {
            // A bad profiles file: the page says so instead of failing.
            m_profileName = QStringLiteral("no profile");
            m_qualityFirst = false;
            m_minKbps = 0;
            m_maxKbps = 0;
        }
        // Comes from the flags in force, not from the store: an ICE switch stored earlier in this
        // run shows its start-up value again when the page is reopened.
        m_ice = m_inForce.iceGatheringContinually;
        m_overlay = m_inForce.showDebugOverlay;
        m_loaded = true;
    }
    Q_EMIT changed();
}

void DebugSwitchPageState::setShowDebugOverlay(bool on)
{
    // Updating the flags in force lets flagsInForce() report the new overlay value at once, and a
    // reopened page shows it too.
    m_inForce.showDebugOverlay = on;
    if (m_parts.store)
        m_parts.store->setBool(key(prefkeys::kShowDebugOverlay), on);
    m_overlay = on;
    Q_EMIT changed();
    Q_EMIT restartHintRequested();
}

void DebugSwitchPageState::setSelectedProfile(bool qualityFirst)
{
    // Without a resolved profile nothing is stored and no restart hint is given.
    if (!m_profileResolved)
        return;
    if (m_parts.store)
        m_parts.store->setString(key(prefkeys::kSelectedProfile), qualityFirst ? kQualityFirst : kSmoothnessFirst);
    // The name and bitrates stay those of the profile in use; just the switch position moves.
    m_qualityFirst = qualityFirst;
    Q_EMIT changed();
    Q_EMIT restartHintRequested();
}

void DebugSwitchPageState::setIceGatheringContinually(bool on)
{
    // The running program keeps its start-up value.
    if (m_parts.store)
        m_parts.store->setBool(key(prefkeys::kIceGatheringContinually), on);
    m_ice = on;
    Q_EMIT changed();
    Q_EMIT restartHintRequested();
}

void DebugSwitchPageState::setVerbose(bool on)
{
    setVerboseLogging(on);
    m_verbose = on;
    Q_EMIT changed();
}

void DebugSwitchPageState::toggleRtcLog(int kind, bool on)
{
    if (kind != StatsLog && kind != EventLog)
        return;
    const auto logKind = static_cast<LogKind>(kind);
    // Switching off needs no folder, and a folder chosen for one log serves the other, so the
    // picker is requested just for the first log switched on.
    if (on && m_logFolder.isEmpty()) {
        m_pendingFolderFor = logKind;
        Q_EMIT folderRequested();
        return;
    }
    applyRtcLogSwitch(logKind, on, QString());
}

void DebugSwitchPageState::folderPicked(const QString &folder)
{
    // An answer that arrives after pageClosed() or openPage() has no pending kind and is ignored.
    if (!m_pendingFolderFor)
        return;
    const LogKind kind = *m_pendingFolderFor;
    m_pendingFolderFor.reset();
    // A cancelled picker leaves the switch off.
    applyRtcLogSwitch(kind, !folder.isEmpty(), folder);
}

void DebugSwitchPageState::pageClosed() { m_pendingFolderFor.reset(); }

// Both logs share one folder and one writer configuration. For example, with statistics on in
// folder A, switching events on configures (A, true, true); switching statistics off then
// configures (A, false, true); switching events off too clears the folder and resets the writer.
void DebugSwitchPageState::applyRtcLogSwitch(LogKind kind, bool on, const QString &pickedFolder)
{
    (kind == StatsLog ? m_statsLog : m_eventLog) = on;
    if (!m_statsLog && !m_eventLog) {
        // A cancelled picker with both logs off changes nothing of the writer.
        const bool wasConfigured = !m_logFolder.isEmpty();
        // The folder is cleared with the last log, so the next switch-on asks for one again.
        m_logFolder.clear();
        if (wasConfigured && m_parts.resetRtcLog)
            m_parts.resetRtcLog();
    } else {
        if (!pickedFolder.isEmpty())
            m_logFolder = pickedFolder;
        if (m_parts.configureRtcLog)
            m_parts.configureRtcLog(m_logFolder, m_statsLog, m_eventLog);
    }
    Q_EMIT changed();
}

bool DebugSwitchPageState::shareLogs()
{
    LogShareFailure failure;
    // A missing share function counts as a failure, with the failure details left at their
    // defaults.
    const bool shared = m_parts.shareLogFile && m_parts.shareLogFile(&failure);
    m_logsFailed = !shared;
    m_logsFailure = shared ? LogShareFailure{} : failure;
    Q_EMIT changed();
    return shared;
}

} // namespace quorvel
