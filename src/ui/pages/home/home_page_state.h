#pragma once
// The home page's part of closing the main window: one exit dialog at a time, and
// the exit procedure that ends a presentation and gives the sound back before the
// window goes.
//
// The page's QML shows the dialog when exitDialogRequested() is emitted and hands
// the answer to answerExitDialog(); closeApproved() tells the window it may close.

#include "media/media_facade.h"
#include "ui/pages/home/exit_procedure.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class HomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The app-wide PresentController; it ends the presentation through its
    // PresentationExitPort.
    Q_PROPERTY(QObject *presentController READ presentController WRITE setPresentController
                   NOTIFY presentControllerChanged)
    // Media, which gives the sound output back; without it there is none to
    // restore.
    Q_PROPERTY(quorvel::MediaFacade *media READ media WRITE setMedia NOTIFY mediaChanged)
    Q_PROPERTY(bool exitDialogOpen READ exitDialogOpen NOTIFY exitDialogOpenChanged)
    Q_PROPERTY(bool shuttingDown READ shuttingDown NOTIFY shuttingDownChanged)

public:
    static constexpr int kRestoreDelayMs = ExitProcedure::kRestoreDelayMs;

    explicit HomePageState(QObject *parent = nullptr);

    QObject *presentController() const { return m_presentController; }
    void setPresentController(QObject *controller);
    MediaFacade *media() const { return m_media; }
    void setMedia(MediaFacade *media);
    bool exitDialogOpen() const { return m_dialogOpen; }
    bool shuttingDown() const { return m_shuttingDown; }

    // The window's close handler. A request while the dialog is open is refused
    // without showing a second one.
    Q_INVOKABLE void onWindowCloseRequest();
    // The dialog's answer: true runs the exit procedure and then approves the close.
    Q_INVOKABLE void answerExitDialog(bool exit);

Q_SIGNALS:
    void presentControllerChanged();
    void mediaChanged();
    void exitDialogOpenChanged();
    void shuttingDownChanged();
    void exitDialogRequested();
    void closeApproved();

private:
    void shutDownForExit();
    void finishShutDown();
    void setDialogOpen(bool open);

    QPointer<QObject> m_presentController;
    QPointer<MediaFacade> m_media;
    ExitProcedure m_exit;
    bool m_dialogOpen = false;
    bool m_shuttingDown = false;
};

} // namespace quorvel
