/*
 * Runs one source dialog from opening to a single outcome, a choice or a cancel. start() and
 * selectTab() filter the shared source model and arm a one-shot load timer; loadSources() then
 * lists the sources and starts the repeating refresh. share() ends at once for a screen or window,
 * but for the extension tab it waits, busy, for the flow's finished signal. Both endings and
 * cancel() pass through stopWatching(), whose m_finished flag makes later calls and late results
 * do nothing more than clean up.
 */
#include "ui/pages/source/screen_source_dialog_state.h"

#include "base/logging.h"

#include <QTimer>

namespace quorvel {

ScreenSourceDialogState::ScreenSourceDialogState(QObject *parent)
    : QObject(parent), m_refreshTimer(new QTimer(this)), m_loadTimer(new QTimer(this))
{
    // The model is held by a QPointer, which turns null if the model is destroyed first, so a tick
    // after that does nothing.
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        if (m_sources)
            m_sources->refresh();
    });
    // Restarting a single-shot timer replaces the pending shot: two tab changes within 300 ms lead
    // to one load, for the later tab.
    m_loadTimer->setSingleShot(true);
    connect(m_loadTimer, &QTimer::timeout, this, &ScreenSourceDialogState::loadSources);
}

ScreenSourceDialogState::~ScreenSourceDialogState()
{
    // The model is the app's: leave it as it was found.
    if (m_sources)
        m_sources->setKindFilter(0);
    // A virtual display still on its way when the dialog goes is stopped
    // once it has come up: nothing will share it.
    if (m_extensionRun && m_extension) {
        // The dialog's own slot goes first, so that just the handler below deals with the result.
        QObject::disconnect(m_extensionRun);
        ScreenExtensionFacade *flow = m_extension;
        // The handler must disconnect itself but exists before its connection does, so the handle
        // sits in a shared pointer that it copies. The flow, not this object, is the context,
        // because the handler has to outlive the dialog.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(flow, &ScreenExtensionFacade::finished, flow, [flow, once](bool started) {
            QObject::disconnect(*once);
            if (started)
                flow->stop();
        });
    }
}

void ScreenSourceDialogState::setScreenExtension(ScreenExtensionFacade *flow)
{
    if (m_extension == flow)
        return;
    m_extension = flow;
    Q_EMIT changed();
}

void ScreenSourceDialogState::setSources(DesktopSourcesFacade *sources)
{
    if (m_sources == sources)
        return;
    // The outgoing model gets its filter cleared here, since the destructor reaches just the model
    // held at the end.
    if (m_sources) {
        disconnect(m_sources, nullptr, this, nullptr);
        m_sources->setKindFilter(0);
    }
    m_sources = sources;
    if (m_sources) {
        connect(m_sources, &DesktopSourcesFacade::sourceRemoved, this,
                &ScreenSourceDialogState::onSourceRemoved);
        if (!m_finished)
            m_sources->setKindFilter(kindOfTab());
    }
    Q_EMIT sourcesChanged();
}

void ScreenSourceDialogState::setSelectionModel(ScreenSelectionModel *model)
{
    if (m_selection == model)
        return;
    m_selection = model;
    Q_EMIT selectionModelChanged();
}

void ScreenSourceDialogState::setAudioDriverMissing(bool missing)
{
    if (m_audioDriverMissing == missing)
        return;
    m_audioDriverMissing = missing;
    // The tick is dropped for good: when the driver is found again, sound stays off until it is
    // switched on anew.
    if (missing)
        m_shareAudio = false;
    Q_EMIT changed();
}

void ScreenSourceDialogState::setShareAudio(bool on)
{
    if (m_audioDriverMissing || m_finished || m_shareAudio == on)
        return;
    m_shareAudio = on;
    Q_EMIT changed();
}

bool ScreenSourceDialogState::refreshing() const { return m_refreshTimer->isActive(); }

int ScreenSourceDialogState::kindOfTab() const
{
    // The extension tab counts as Screen here, so the grid's filter has a valid kind on each tab.
    return m_tab == Window ? int(SourceKind::Window) : int(SourceKind::Screen);
}

void ScreenSourceDialogState::start()
{
    m_tab = EntireScreen;
    if (m_sources)
        m_sources->setKindFilter(kindOfTab());
    if (m_selection)
        m_selection->setSourceType(QStringLiteral("screen"));
    m_loadTimer->start(m_firstLoadDelayMs);
    Q_EMIT changed();
}

bool ScreenSourceDialogState::selectTab(int index)
{
    // Asking for the open tab succeeds even while busy or finished. With tab 0 open and busy, 0
    // gives true and 1 gives false.
    if (m_finished || m_busy || index == m_tab)
        return index == m_tab;
    if (index == Extension) {
        if (!m_virtualDisplaySupported)
            return false;
        // A selection belongs to its tab. If it were kept, shareEnabled() would stay true for a
        // source the new tab does not show.
        m_selectedId.clear();
        m_tab = Extension;
        // Just the pending load is cancelled; a refresh timer that already runs goes on until
        // Share is pressed.
        m_loadTimer->stop();
        if (m_selection)
            m_selection->setSourceType(QStringLiteral("none"));
        Q_EMIT changed();
        return true;
    }
    if (index != EntireScreen && index != Window)
        return false;
    m_selectedId.clear();
    m_tab = index;
    // The grid shows the tab's kind at once; the refresh that renews the
    // thumbnails follows once the tab has settled.
    if (m_sources)
        m_sources->setKindFilter(kindOfTab());
    if (m_selection)
        m_selection->setSourceType(index == Window ? QStringLiteral("window") : QStringLiteral("screen"));
    m_loadTimer->start(m_tabLoadDelayMs);
    Q_EMIT changed();
    return true;
}

void ScreenSourceDialogState::loadSources()
{
    if (m_finished || !m_sources)
        return;
    // The filter is set again before listing, from the tab open now rather than the one open when
    // the timer was armed.
    m_sources->setKindFilter(kindOfTab());
    // A failed listing keeps the earlier sources and the earlier refresh timer.
    if (m_sources->load())
        m_refreshTimer->start(m_refreshIntervalMs);
    Q_EMIT changed();
}

void ScreenSourceDialogState::selectSource(const QString &id)
{
    if (m_finished || !m_sources)
        return;
    const DesktopSource source = m_sources->source(id);
    // An id without a source, or one of the other kind, leaves the earlier selection as it was.
    if (source.id.isEmpty() || int(source.kind) != kindOfTab())
        return;
    appLogger().info(QStringLiteral("Selected source id => ") + id);
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    Q_EMIT changed();
}

void ScreenSourceDialogState::onSourceRemoved(const QString &id)
{
    // A vanished source cannot be shared: Share waits for a new pick.
    if (id != m_selectedId)
        return;
    m_selectedId.clear();
    Q_EMIT changed();
}

QString ScreenSourceDialogState::shareTypeTarget(const DesktopSource *source, bool extension)
{
    if (extension)
        return QStringLiteral("extension");
    // No source counts as a screen; a window is reported as "application".
    if (!source || source->isScreen())
        return QStringLiteral("screen");
    return QStringLiteral("application");
}

void ScreenSourceDialogState::share()
{
    if (!shareEnabled() || m_busy || m_finished || !m_sources)
        return;
    m_busy = true;
    // A copy, so that shareBlocked carries the state that was tested even if a changed() handler
    // rebinds the property in between.
    const QString reconnectState = m_channelReconnectState;
    if (reconnectState == QLatin1String("reconnecting") || reconnectState == QLatin1String("fail")) {
        m_busy = false;
        Q_EMIT changed();
        Q_EMIT shareBlocked(reconnectState);
        return;
    }
    if (m_tab == Extension) {
        shareExtension();
        return;
    }
    const DesktopSource source = m_sources->source(m_selectedId);
    if (source.id.isEmpty()) {
        // Gone between the pick and the press.
        m_busy = false;
        m_selectedId.clear();
        Q_EMIT changed();
        return;
    }
    ScreenSourceChoice choice;
    choice.source = source;
    // As the checkbox stood; the controller shares a window without sound.
    choice.shareAudio = m_shareAudio;
    choice.useScreenExtension = false;
    if (m_selection)
        m_selection->setChosenSource(source);
    // Finishing comes before the signals, so a handler that calls share() or cancel() in response
    // finds the dialog finished and cannot produce a second outcome. m_busy stays true from here
    // on.
    stopWatching();
    Q_EMIT changed();
    const QString target = shareTypeTarget(&source, false);
    Q_EMIT shareStarted(target);
    Q_EMIT chosen(QVariant::fromValue(choice), target);
}

void ScreenSourceDialogState::shareExtension()
{
    // Sent before the outcome is known, so an attempt that ends in extensionFailed has been
    // reported as started too.
    Q_EMIT shareStarted(shareTypeTarget(nullptr, true));
    m_refreshTimer->stop();
    m_loadTimer->stop();
    if (!m_extension) {
        // Without a flow the ordinary failure path runs, which clears m_busy and restarts the
        // refresh stopped above.
        onExtensionFinished(false, {});
        return;
    }
    QObject::disconnect(m_extensionRun);
    // Connected before start(), so a result emitted from inside that call is not lost.
    m_extensionRun = connect(m_extension, &ScreenExtensionFacade::finished, this,
                             &ScreenSourceDialogState::onExtensionFinished);
    Q_EMIT changed();
    // A run already on its way (an earlier dialog's) ends with its own result.
    m_extension->start();
}

void ScreenSourceDialogState::onExtensionFinished(bool started, const DesktopSource &screen)
{
    QObject::disconnect(m_extensionRun);
    // One result per press. The emptied handle also tells the destructor that no run is pending.
    m_extensionRun = {};
    if (m_finished) {
        // Cancelled while the screen was being made: nothing shares it.
        if (started && m_extension)
            m_extension->stop();
        return;
    }
    if (!started) {
        m_busy = false;
        if (m_sources)
            m_refreshTimer->start(m_refreshIntervalMs);
        Q_EMIT changed();
        Q_EMIT extensionFailed();
        return;
    }
    ScreenSourceChoice choice;
    choice.source = screen;
    choice.shareAudio = m_shareAudio;
    choice.useScreenExtension = true;
    stopWatching();
    Q_EMIT changed();
    Q_EMIT chosen(QVariant::fromValue(choice), shareTypeTarget(&screen, true));
}

void ScreenSourceDialogState::cancel()
{
    if (m_finished)
        return;
    // The extension connection is left in place on purpose: a display that comes up after the
    // cancel still reaches onExtensionFinished(), which stops it.
    stopWatching();
    Q_EMIT changed();
    Q_EMIT cancelled();
}

void ScreenSourceDialogState::stopWatching()
{
    // Nothing sets this back to false, so one object serves one dialog. The kind filter stays
    // until the destructor or setSources() clears it.
    m_finished = true;
    m_refreshTimer->stop();
    m_loadTimer->stop();
    if (m_sources)
        disconnect(m_sources, nullptr, this, nullptr);
}

QString ScreenSourceDialogState::shortName(const QString &name)
{
    constexpr int kShown = 20;
    // Counted in code points, not UTF-16 units, so an emoji outside the basic plane counts once
    // and is never cut in half. 20 points come back unchanged; 21 give the first 20 and three
    // dots.
    const QList<uint> points = name.toUcs4();
    if (points.size() <= kShown)
        return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), kShown)
        + QStringLiteral("...");
}

} // namespace quorvel
