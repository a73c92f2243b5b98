#pragma once
// What the screen-source dialog decides: which tab is open, which source is
// selected, whether the computer's sound goes along, when Share may be
// pressed, and the choice it closes with. The QML dialog draws it.
//
// The sources come from media's typed source list (the program's
// Media.sources); the
// dialog narrows it to the open tab's kind, refreshes it every few seconds
// while it is open (sources appear and vanish as the desktop changes) and
// gives the model back unfiltered when it goes. Every dialog starts without
// a selection, and a selected source that vanishes is deselected.
//
// The Screen extension tab can be entered only where a virtual display can
// be made. Share there runs the screen-extension flow (Media.screenExtension)
// and closes with the new virtual screen; when none comes up the dialog stays
// open, no longer busy, and says so (extensionFailed).

#include "common/desktop_source.h"
#include "media/source_dialog_facades.h"
#include "ui/pages/source/screen_selection_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QTimer;

namespace quorvel {

class ScreenSourceDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvel::DesktopSourcesFacade *sources READ sources WRITE setSources NOTIFY sourcesChanged)
    // Told the kind and screen index of the source shared.
    Q_PROPERTY(quorvel::ScreenSelectionModel *selectionModel READ selectionModel WRITE setSelectionModel
                   NOTIFY selectionModelChanged)
    Q_PROPERTY(quorvel::ScreenExtensionFacade *screenExtension READ screenExtension WRITE setScreenExtension
                   NOTIFY changed)
    // A virtual extended screen can be made: the Screen extension tab can be
    // entered.
    Q_PROPERTY(bool virtualDisplaySupported MEMBER m_virtualDisplaySupported NOTIFY changed)
    Q_PROPERTY(bool extensionSelected READ extensionSelected NOTIFY changed)
    // The virtual audio device cannot be made: sound cannot be shared.
    Q_PROPERTY(bool audioDriverMissing READ audioDriverMissing WRITE setAudioDriverMissing NOTIFY changed)
    // The control channel's reconnect state ("idle", "reconnecting",
    // "success", "fail"), bound to the presentation controller's.
    Q_PROPERTY(QString channelReconnectState MEMBER m_channelReconnectState NOTIFY changed)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY changed)
    Q_PROPERTY(QString selectedSourceId READ selectedSourceId NOTIFY changed)
    Q_PROPERTY(bool shareAudio READ shareAudio WRITE setShareAudio NOTIFY changed)
    Q_PROPERTY(bool audioRowVisible READ audioRowVisible NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool shareEnabled READ shareEnabled NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // Timings; tests shorten them.
    Q_PROPERTY(int refreshIntervalMs MEMBER m_refreshIntervalMs NOTIFY changed)
    Q_PROPERTY(int firstLoadDelayMs MEMBER m_firstLoadDelayMs NOTIFY changed)
    Q_PROPERTY(int tabLoadDelayMs MEMBER m_tabLoadDelayMs NOTIFY changed)

public:
    enum Tab { EntireScreen = 0, Window = 1, Extension = 2 };
    Q_ENUM(Tab)

    explicit ScreenSourceDialogState(QObject *parent = nullptr);
    ~ScreenSourceDialogState() override;

    DesktopSourcesFacade *sources() const { return m_sources; }
    void setSources(DesktopSourcesFacade *sources);
    ScreenSelectionModel *selectionModel() const { return m_selection; }
    void setSelectionModel(ScreenSelectionModel *model);

    bool audioDriverMissing() const { return m_audioDriverMissing; }
    void setAudioDriverMissing(bool missing);
    int currentTab() const { return m_tab; }
    QString selectedSourceId() const { return m_selectedId; }
    bool shareAudio() const { return m_shareAudio; }
    // Ignored while the audio driver is missing.
    void setShareAudio(bool on);
    bool audioRowVisible() const { return m_tab != Window; }
    bool busy() const { return m_busy; }
    bool shareEnabled() const { return !m_selectedId.isEmpty() || extensionSelected(); }
    bool extensionSelected() const { return m_tab == Extension; }
    ScreenExtensionFacade *screenExtension() const { return m_extension; }
    void setScreenExtension(ScreenExtensionFacade *flow);
    bool refreshing() const;

    // Opens on the Entire screen tab; the first load follows a moment later.
    Q_INVOKABLE void start();
    // False when the tab cannot be entered: the dialog stays on its tab with
    // its state. The Screen extension tab needs virtualDisplaySupported.
    Q_INVOKABLE bool selectTab(int index);
    Q_INVOKABLE void selectSource(const QString &id);
    // The Share button; blocked while the control channel reconnects or
    // failed to.
    Q_INVOKABLE void share();
    // Cancel, the close icon, Escape or a click outside.
    Q_INVOKABLE void cancel();

    // A name as tiles and the subtitle show it: longer than 20 characters
    // gives the first 20 and "...".
    Q_INVOKABLE static QString shortName(const QString &name);
    // The analytics target of a choice: "screen", "application" or "extension".
    static QString shareTypeTarget(const DesktopSource *source, bool extension);

Q_SIGNALS:
    void sourcesChanged();
    void selectionModelChanged();
    void changed();
    // Share while the control channel reconnects or failed to: the dialog
    // shows a toast for that state and stays open.
    void shareBlocked(const QString &reconnectState);
    // Share was pressed and goes ahead: the analytics target of the choice.
    void shareStarted(const QString &shareTypeTarget);
    // Share went through: choice is a ScreenSourceChoice, target the
    // analytics target. The dialog closes with it.
    void chosen(const QVariant &choice, const QString &shareTypeTarget);
    // No virtual screen came up: the dialog stays open and shows it.
    void extensionFailed();
    void cancelled();

private:
    void loadSources();
    void stopWatching();
    void onSourceRemoved(const QString &id);
    int kindOfTab() const;
    void shareExtension();
    void onExtensionFinished(bool started, const DesktopSource &screen);

    QPointer<DesktopSourcesFacade> m_sources;
    QPointer<ScreenSelectionModel> m_selection;
    QPointer<ScreenExtensionFacade> m_extension;
    QMetaObject::Connection m_extensionRun;
    bool m_virtualDisplaySupported = false;
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_loadTimer = nullptr;
    int m_tab = EntireScreen;
    QString m_selectedId;
    bool m_shareAudio = false;
    bool m_audioDriverMissing = false;
    bool m_busy = false;
    QString m_channelReconnectState = QStringLiteral("idle");
    bool m_finished = false;
    int m_refreshIntervalMs = 3000;
    int m_firstLoadDelayMs = 100;
    int m_tabLoadDelayMs = 300;
};

} // namespace quorvel
