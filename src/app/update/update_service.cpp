/*
 * Finds out whether a newer version is out and hands the installation to an external updater. A
 * check downloads a manifest, compares its versions with the running one and passes the result to
 * showUpdateDialog(), which only emits a signal for the dialog host. A run first asks the updater
 * whether it has an update, then goes through the exit procedure and starts the installation
 * detached. Both paths answer through callbacks that may come at once or much later, so objects
 * that may be gone by then are held by QPointer. One flag for the dialog and one for the run keep
 * requests from overlapping.
 */
#include "app/update/update_service.h"

#include "app/pc_state/connectivity.h"
#include "app/update/updater_runner.h"
#include "base/logging.h"
#include "base/qml_singletons.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace quorvel {
namespace {

void consoleVersionError(const QString &why)
{
    // The debug console only: a failed check is no event for the log.
    qDebug().noquote() << QStringLiteral("Error getting version: ") + why;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// For the header text/xml; charset="utf-8" this gives utf-8: the opening quote is skipped and the
// capture ends at the closing one, which is not in the character class. Without a charset the
// result is empty.
QByteArray charsetOf(const QNetworkReply &reply)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString type = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    const auto match = charset.match(type);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

} // namespace

QString updateErrorName(UpdateError error)
{
    // There is no default label, so a compiler can warn when a new enumerator has no name here.
    // The empty string is reached only by a value outside the enum.
    switch (error) {
    case UpdateError::unknownError:
        return QStringLiteral("unknownError");
    case UpdateError::updaterNotFound:
        return QStringLiteral("updaterNotFound");
    case UpdateError::updatesNotAvailable:
        return QStringLiteral("updatesNotAvailable");
    }
    return QString();
}

QString UpdateFailure::text() const
{
    // An absent message is spelled out as null, so updatesNotAvailable without one reads
    // "UpdateErrorExecption: UpdateError.updatesNotAvailable null". runUpdater() uses exactly that
    // text as the message of another failure.
    return QStringLiteral("UpdateErrorExecption: UpdateError.") + updateErrorName(error) + QLatin1Char(' ')
           + message.value_or(QStringLiteral("null"));
}

// The connectivity monitor and the runner stay plain pointers that are not deleted here, so they
// must outlive the service.
UpdateService::UpdateService(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_network(std::make_unique<QNetworkAccessManager>())
{
}

// Defined here because the header only declares QNetworkAccessManager, and unique_ptr needs the
// complete type to delete it.
UpdateService::~UpdateService() = default;

UpdateService *UpdateService::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<UpdateService>(engine, "UpdateService");
}

QString UpdateService::defaultUpdaterPath()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("updater.exe");
#else
    const QString name = QStringLiteral("updater");
#endif
    // The path has to be absolute, since ProcessUpdaterRunner refuses a relative one.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(name);
}

std::optional<QString> UpdateService::manifestAddressProblem(const QUrl &url) const
{
    if (url.scheme() == u"https" && !url.host().isEmpty())
        return std::nullopt;
    // Plain HTTP only to this machine (a local mirror or a test server).
    if (url.scheme() == u"http" && isLoopbackHost(url.host()))
        return std::nullopt;
    // The query and the user info are cut off so that no credentials in them reach the console.
    return QStringLiteral("the manifest address %1 is not an https address")
        .arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
}

// Without a usable address `done` is called before this method returns; otherwise it is called
// from the reply's finished signal. Callers must cope with both.
void UpdateService::fetchVersionStatus(std::function<void(CompareVersionResult)> done)
{
    const QUrl url(m_parts.manifestUrl, QUrl::StrictMode);
    if (!isConfigured()) {
        // Checks can be repeated while the program runs, so the notice is logged once per service.
        if (!m_placeholderLogged) {
            m_placeholderLogged = true;
            appLogger().info(QStringLiteral("Update check: no update manifest address is configured; "
                                            "no check is made"));
        }
        done(CompareVersionResult::noUpdate);
        return;
    }
    if (const auto problem = manifestAddressProblem(url)) {
        consoleVersionError(*problem);
        done(CompareVersionResult::noUpdate);
        return;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(m_parts.manifestTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    auto oversized = std::make_shared<bool>(false);
    const auto checkSize = [reply, oversized] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // A missing length header reads as 0 and passes, so the received bytes are checked as
        // well. Nothing is read before the reply finishes, which makes bytesAvailable() the whole
        // amount so far. The flag must be set before abort(), because abort() emits finished() and
        // that handler looks at the flag.
        if (announced > kMaxManifestBytes || reply->bytesAvailable() > kMaxManifestBytes) {
            *oversized = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    connect(reply, &QNetworkReply::readyRead, reply, checkSize);
    // The whole request, not only a silent stretch, ends after the time-out.
    QTimer::singleShot(m_parts.manifestTimeoutMs, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
    const QString current = m_parts.appVersion;
    // With `this` as context the handler is dropped once the service is destroyed, which is why
    // checkAndShow() can capture a plain `this`.
    connect(reply, &QNetworkReply::finished, this, [reply, oversized, current, done = std::move(done)] {
        reply->deleteLater();
        // Tested before everything else: the abort also leaves a cancelled error on the reply,
        // which would hide the real reason.
        if (*oversized) {
            consoleVersionError(QStringLiteral("the manifest is larger than %1 bytes").arg(kMaxManifestBytes));
            done(CompareVersionResult::noUpdate);
            return;
        }
        // No status means that no HTTP answer came at all, for example a refused connection or a
        // time-out before the headers.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            consoleVersionError(reply->errorString());
            done(CompareVersionResult::noUpdate);
            return;
        }
        const int code = status.toInt();
        // Other answers end quietly: a 404 gives noUpdate without a console line, because this
        // test comes before the one for the reply's error.
        if (code < 200 || code > 206) {
            done(CompareVersionResult::noUpdate);
            return;
        }
        // A time-out after the headers leaves a good status, say 200, but a cancelled reply. This
        // test keeps its cut-off body from being parsed.
        if (reply->error() != QNetworkReply::NoError) {
            consoleVersionError(reply->errorString());
            done(CompareVersionResult::noUpdate);
            return;
        }
        const auto manifest = parseUpdateManifest(reply->read(kMaxManifestBytes + 1), charsetOf(*reply));
        if (const auto *error = std::get_if<UpdateCheckError>(&manifest)) {
            consoleVersionError(error->text);
            done(CompareVersionResult::noUpdate);
            return;
        }
        const auto &versions = std::get<UpdateManifest>(manifest);
        const auto result = compareVersion(current, versions.targetVersion, versions.minSupportedVersion);
        if (const auto *error = std::get_if<UpdateCheckError>(&result)) {
            consoleVersionError(error->text);
            done(CompareVersionResult::noUpdate);
            return;
        }
        done(std::get<CompareVersionResult>(result));
    });
}

void UpdateService::showUpdateDialog(CompareVersionResult result)
{
    if (m_dialogShowing)
        return;
    // The flag is set before the signals, so a handler that asks for a dialog again is turned
    // away. A result that arrives while a dialog is showing is dropped, not queued.
    m_dialogShowing = true;
    Q_EMIT updateDialogShowingChanged();
    Q_EMIT updateDialogRequested(compareVersionResultName(result));
}

void UpdateService::showUpdateDialogFor(const QString &result)
{
    const auto value = compareVersionResultFromName(result);
    if (!value) {
        appLogger().warning(QStringLiteral("Update dialog: unknown result \"%1\"").arg(result));
        return;
    }
    showUpdateDialog(*value);
}

void UpdateService::updateDialogClosed()
{
    if (!m_dialogShowing)
        return;
    m_dialogShowing = false;
    Q_EMIT updateDialogShowingChanged();
}

bool UpdateService::isOffline() const { return m_parts.connectivity && m_parts.connectivity->isOffline(); }

// A malformed address counts as configured, as its host is empty; manifestAddressProblem() refuses
// it later.
bool UpdateService::isConfigured() const
{
    // A placeholder under the reserved ".example" domain is no address.
    return !m_parts.manifestUrl.isEmpty()
           && !QUrl(m_parts.manifestUrl, QUrl::StrictMode).host().endsWith(QLatin1String(".example"));
}

void UpdateService::checkAndShow(QPointer<QObject> context, bool showNoUpdate)
{
    fetchVersionStatus([this, context, showNoUpdate](CompareVersionResult result) {
        // A null context is treated like a destroyed one: the result is dropped.
        if (!context)
            return;
        if (result == CompareVersionResult::noUpdate && !showNoUpdate)
            return;
        showUpdateDialog(result);
    });
}

void UpdateService::checkForHomePage(QObject *page)
{
    if (!page)
        return;
    // Entries of destroyed pages have become null and are cleared out here. A new page that reuses
    // an old address is therefore not taken for a checked one.
    m_checkedPages.removeAll(QPointer<QObject>());
    for (const auto &checked : std::as_const(m_checkedPages)) {
        if (checked == page)
            return;
    }
    // The page is noted before the connectivity test, so one that was first seen offline is not
    // checked on a later call.
    m_checkedPages << QPointer<QObject>(page);
    if (isOffline())
        return;
    checkAndShow(page, false);
}

void UpdateService::checkForSettings(QObject *context)
{
    // Connectivity is tested first: offline without a manifest address gives noNetwork, not
    // notConfigured.
    if (isOffline()) {
        showUpdateDialog(CompareVersionResult::noNetwork);
        return;
    }
    // Without a manifest address no check can be made: "up to date" would
    // claim one was.
    if (!isConfigured()) {
        showUpdateDialog(CompareVersionResult::notConfigured);
        return;
    }
    checkAndShow(context, true);
}

void UpdateService::setUpdating(bool updating)
{
    if (m_updating == updating)
        return;
    m_updating = updating;
    Q_EMIT updatingChanged();
}

void UpdateService::update()
{
    if (m_updating)
        return;
    // This must come before runUpdater(), which can report a missing updater before it returns.
    // Set afterwards, the flag would stay on and block later runs.
    setUpdating(true);
    QPointer<UpdateService> self(this);
    runUpdater([self](const UpdateFailure &failure) {
        if (!self)
            return;
        appLogger().warning(QStringLiteral("Update failed: ") + failure.text());
        // The flag is cleared before the signal, so a handler may call update() again at once.
        self->setUpdating(false);
        Q_EMIT self->failureDialogRequested(updateErrorName(failure.error),
                                            failure.message.value_or(QStringLiteral("null")));
    });
}

bool UpdateService::updaterInstalled() const
{
    return m_parts.runner && m_parts.runner->exists(m_parts.updaterPath);
}

void UpdateService::exitWithoutUpdate()
{
    appLogger().info(QStringLiteral("Update: the program ends without updating (no updater is installed)"));
    QPointer<UpdateService> self(this);
    // The exit procedure may call this much later, hence the QPointer instead of a plain `this`.
    const auto quit = [self] {
        if (self && self->m_parts.quit)
            self->m_parts.quit(0);
    };
    if (m_parts.exitProcedure)
        m_parts.exitProcedure(quit);
    else
        quit();
}

void UpdateService::runUpdater(std::function<void(const UpdateFailure &)> failed)
{
    UpdaterRunner *runner = m_parts.runner;
    const QString updater = m_parts.updaterPath;
    // This also covers a null runner, so `runner` can be used without a test below.
    if (!updaterInstalled()) {
        appLogger().info(QStringLiteral("Updater: %1 is not installed").arg(updater));
        failed({UpdateError::updaterNotFound, std::nullopt});
        return;
    }
    QPointer<UpdateService> self(this);
    runner->run(updater, {QStringLiteral("/justcheck")}, [self, failed](const UpdaterRunResult &checked) {
        if (!self)
            return;
        // No exit code means that the updater could not be run or crashed; the runner's error text
        // becomes the message.
        if (!checked.exitCode) {
            failed({UpdateError::unknownError, checked.error});
            return;
        }
        // Must stand before the test for non-zero codes, which would report this answer as a bare
        // number. Code 0 is the one that leads on to the installation.
        if (*checked.exitCode == kUpdaterNoUpdateExitCode) {
            failed({UpdateError::unknownError, UpdateFailure{UpdateError::updatesNotAvailable, {}}.text()});
            return;
        }
        if (*checked.exitCode != 0) {
            failed({UpdateError::unknownError, QString::number(*checked.exitCode)});
            return;
        }
        // An update is there: the presentation ends and the sound comes back
        // before the updater takes over.
        const auto install = [self, failed] {
            if (!self)
                return;
            // The executable path directly follows -restartapp, and restart_mode directly follows
            // -restartappcmd; keep these neighbours together.
            const QStringList arguments{QStringLiteral("/silentall"),     QStringLiteral("-nofreqcheck"),
                                        QStringLiteral("-reducedgui"),    QStringLiteral("-restartapp"),
                                        self->m_parts.executablePath,     QStringLiteral("-restartappcmd"),
                                        QStringLiteral("restart_mode")};
            // The exit procedure, if there is one, has already run by now. When the start fails,
            // quit is not called and the program stays open.
            if (const auto error = self->m_parts.runner->startDetached(self->m_parts.updaterPath, arguments)) {
                failed({UpdateError::unknownError, *error});
                return;
            }
            appLogger().info(QStringLiteral("Updater started; the program ends"));
            if (self->m_parts.quit)
                self->m_parts.quit(0);
        };
        if (self->m_parts.exitProcedure)
            self->m_parts.exitProcedure(install);
        else
            install();
    });
}

} // namespace quorvel
