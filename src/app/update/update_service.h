#pragma once
// The software update: the check against the update manifest, the update
// dialogs' state and the run of the vendor's updater. It is the update's one
// door for QML (the singleton UpdateService): pages ask for a check, the
// app-level dialog host shows what updateDialogRequested() and
// failureDialogRequested() ask for and reports back.
//
// Failures of the check end in noUpdate, so a broken manifest or server never
// bothers the user. Failures of the updater run end in failureDialogRequested;
// the program keeps running.

#include "app/update/update_check.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QNetworkAccessManager;
class QQmlEngine;

namespace quorvel {

class ConnectivityMonitor;
class UpdaterRunner;

enum class UpdateError { unknownError, updaterNotFound, updatesNotAvailable };
QString updateErrorName(UpdateError error); // "unknownError", ...

// Why an updater run failed.
struct UpdateFailure {
    UpdateError error = UpdateError::unknownError;
    std::optional<QString> message;

    // "UpdateErrorExecption: UpdateError.<name> <message or null>"
    QString text() const;
};

// The updater's answer to "/justcheck" when there is no update (0xE0000011
// read as a signed 32-bit value).
inline constexpr qint64 kUpdaterNoUpdateExitCode = -536870895;

class UpdateService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // An update dialog is showing: no second one is asked for.
    Q_PROPERTY(bool updateDialogShowing READ updateDialogShowing NOTIFY updateDialogShowingChanged)
    // The updater is being run.
    Q_PROPERTY(bool updating READ updating NOTIFY updatingChanged)

public:
    static constexpr int kManifestTimeoutMs = 10000;

    struct Parts {
        QString manifestUrl;
        QString appVersion;
        // Null: the connectivity is taken as known and online.
        ConnectivityMonitor *connectivity = nullptr;
        UpdaterRunner *runner = nullptr;
        // The updater beside the executable, and the executable itself (the
        // updater starts it again).
        QString updaterPath;
        QString executablePath;
        // The program's exit procedure (end the presentation, give the sound
        // back); calls its argument when done.
        std::function<void(std::function<void()>)> exitProcedure;
        // Ends the program with the exit code.
        std::function<void(int)> quit;
        int manifestTimeoutMs = kManifestTimeoutMs;
    };

    explicit UpdateService(Parts parts, QObject *parent = nullptr);
    ~UpdateService() override;

    // For QML: the instance the composition root provided to the engine.
    static UpdateService *create(QQmlEngine *engine, QJSEngine *);

    // "updater" (on Windows "updater.exe") beside the running executable.
    static QString defaultUpdaterPath();

    bool updateDialogShowing() const { return m_dialogShowing; }
    bool updating() const { return m_updating; }

    // The check: the manifest fetched and compared with the app version.
    void fetchVersionStatus(std::function<void(CompareVersionResult)> done);

    // Asks the host for the update dialog of the result, unless one is
    // showing.
    void showUpdateDialog(CompareVersionResult result);

    // Runs the updater: "/justcheck", then the exit procedure, then the
    // silent installation, then the program ends. `failed` gets every failure.
    void runUpdater(std::function<void(const UpdateFailure &)> failed);

    // The home page's check, once per page: skipped without connectivity;
    // the dialog only for a result other than noUpdate and only while the
    // page still exists.
    Q_INVOKABLE void checkForHomePage(QObject *page);
    // The settings row's check: notConfigured without a manifest address,
    // noNetwork without connectivity, else the dialog for every result while
    // `context` still exists.
    Q_INVOKABLE void checkForSettings(QObject *context);
    // The update dialog for a result by name ("userChoose", ...).
    Q_INVOKABLE void showUpdateDialogFor(const QString &result);
    // The host reports that the update dialog has closed.
    Q_INVOKABLE void updateDialogClosed();
    // The dialog's Update action; a failure is shown through
    // failureDialogRequested. Ignored while a run is going on.
    Q_INVOKABLE void update();
    // Whether the updater is installed beside the program: without it a
    // forced update cannot be made here, and its dialog offers Exit.
    Q_INVOKABLE bool updaterInstalled() const;
    // Exit from a forced update that cannot be made here: the exit procedure,
    // then the program ends.
    Q_INVOKABLE void exitWithoutUpdate();

Q_SIGNALS:
    void updateDialogShowingChanged();
    void updatingChanged();
    // `result` is "forceUpgrade", "noNetwork", "noUpdate", "userChoose" or
    // "notConfigured".
    void updateDialogRequested(const QString &result);
    // `reason` is the UpdateError's name; `description` its message or "null".
    void failureDialogRequested(const QString &reason, const QString &description);

private:
    void checkAndShow(QPointer<QObject> context, bool showNoUpdate);
    bool isOffline() const;
    bool isConfigured() const;
    std::optional<QString> manifestAddressProblem(const QUrl &url) const;
    void setUpdating(bool updating);

    Parts m_parts;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QList<QPointer<QObject>> m_checkedPages;
    bool m_dialogShowing = false;
    bool m_updating = false;
    bool m_placeholderLogged = false;
};

} // namespace quorvel
