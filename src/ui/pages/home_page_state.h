#pragma once
// The home page's part of closing the main window: one exit dialog at a time, and
// the exit procedure that ends a presentation and gives the sound back before the
// window goes.
//
// The page's QML shows the dialog when exitDialogRequested() is emitted and hands
// the answer to answerExitDialog(); closeApproved() tells the window it may close.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class HomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Needs stopPresent() and presentEnd(bool); the app-wide PresentController.
    Q_PROPERTY(QObject *presentController READ presentController WRITE setPresentController
                   NOTIFY presentControllerChanged)
    // The app's AudioOutputSwitcher; taken from the app-wide objects when the page
    // is made. Anything else (or null) has no output to restore.
    Q_PROPERTY(QObject *audioOutputSwitcher READ audioOutputSwitcher WRITE
                   setAudioOutputSwitcher NOTIFY audioOutputSwitcherChanged)
    Q_PROPERTY(bool exitDialogOpen READ exitDialogOpen NOTIFY exitDialogOpenChanged)
    Q_PROPERTY(bool shuttingDown READ shuttingDown NOTIFY shuttingDownChanged)

public:
    // Time between ending the presentation and restoring the audio output.
    static constexpr int kRestoreDelayMs = 100;

    explicit HomePageState(QObject *parent = nullptr);

    QObject *presentController() const { return m_presentController; }
    void setPresentController(QObject *controller);
    QObject *audioOutputSwitcher() const { return m_audioSwitcher; }
    void setAudioOutputSwitcher(QObject *switcher);
    bool exitDialogOpen() const { return m_dialogOpen; }
    bool shuttingDown() const { return m_shuttingDown; }

    // The window's close handler. A request while the dialog is open is refused
    // without showing a second one.
    Q_INVOKABLE void onWindowCloseRequest();
    // The dialog's answer: true runs the exit procedure and then approves the close.
    Q_INVOKABLE void answerExitDialog(bool exit);

Q_SIGNALS:
    void presentControllerChanged();
    void audioOutputSwitcherChanged();
    void exitDialogOpenChanged();
    void shuttingDownChanged();
    void exitDialogRequested();
    void closeApproved();

private:
    void shutDownForExit();
    void restoreAudioOutput();
    void finishShutDown();
    void setDialogOpen(bool open);

    QPointer<QObject> m_presentController;
    QPointer<QObject> m_audioSwitcher;
    bool m_dialogOpen = false;
    bool m_shuttingDown = false;
};

} // namespace quorvel
