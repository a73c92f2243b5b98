/*
 * Switches the default sound output to the virtual device and back, remembering the user's own
 * output in memory and in the preferences. Switching, restoring and start-up repair are queued
 * operations: one starts when the one before it has called its finished callback. Within an
 * operation, blocking platform calls go to a single worker thread and their results return to the
 * switcher's thread, where its state is changed. The remembered output is stored before the switch
 * and cleared after a restore, so a run that dies in between leaves enough behind for the next
 * start.
 */
#include "media/plugins/audio_output_switcher.h"

#include "base/logging.h"
#include "base/preferences.h"

#include <QPointer>
#include <QThreadPool>

namespace quorvel {

namespace {

const QString kStoredIdKey = QStringLiteral("audio/previousDefaultOutputId");
const QString kStoredNameKey = QStringLiteral("audio/previousDefaultOutputName");
const QString kFailedToSet = QStringLiteral("Failed to set default audio output");

// The id decides whether anything is stored: an empty id reads as nothing. The capture id is not
// kept, since putting an output back needs the id, and the name serves the log.
class PreferencesOutputStore final : public PreviousOutputStore
{
public:
    explicit PreferencesOutputStore(Preferences &preferences) : m_preferences(preferences) {}

    std::optional<AudioDevice> load() const override
    {
        auto &preferences = m_preferences;
        const QString id = preferences.stringValue(kStoredIdKey, {});
        if (id.isEmpty())
            return std::nullopt;
        return AudioDevice{id, preferences.stringValue(kStoredNameKey, id), {}};
    }
    void save(const AudioDevice &device) override
    {
        auto &preferences = m_preferences;
        preferences.setString(kStoredIdKey, device.id);
        preferences.setString(kStoredNameKey, device.name);
    }
    void clear() override
    {
        auto &preferences = m_preferences;
        // Preferences are written only when an id is stored, so clearing twice costs no second
        // write.
        if (!preferences.stringValue(kStoredIdKey, {}).isEmpty()) {
            preferences.setString(kStoredIdKey, {});
            preferences.setString(kStoredNameKey, {});
        }
    }

private:
    Preferences &m_preferences;
};

std::optional<AudioDevice> findVirtualDevice(AudioEndpoints &endpoints)
{
    for (const AudioDevice &device : endpoints.outputs()) {
        if (isVirtualAudioDevice(device))
            return device;
    }
    return std::nullopt;
}

// Calls the caller's callback, then lets the next queued operation run.
std::function<void()> thenFinish(std::function<void()> done, std::function<void()> finished)
{
    // The caller's callback runs while the operation still counts as running. A new operation
    // requested from inside it is therefore appended to the queue and does not start in the middle
    // of this one.
    return [done = std::move(done), finished = std::move(finished)] {
        if (done)
            done();
        finished();
    };
}

} // namespace

bool isVirtualAudioDevice(const AudioDevice &device)
{
    // A case-sensitive substring test, so a name with text around it, such as "Monitor of Quorvel
    // Audio", matches too.
    return device.name.contains(QLatin1String(kVirtualAudioDeviceName));
}

std::unique_ptr<PreviousOutputStore> createPreferencesOutputStore(Preferences &preferences)
{
    return std::make_unique<PreferencesOutputStore>(preferences);
}

void AudioOutputSwitcher::setDriverMissing(bool missing, const QString &problem)
{
    // The problem text is dropped when the driver is present. While it stays missing, a different
    // text still counts as a change and notifies.
    const QString shown = missing ? problem : QString();
    if (missing == m_driverMissing && shown == m_driverProblem)
        return;
    m_driverMissing = missing;
    m_driverProblem = shown;
    Q_EMIT driverMissingChanged();
}

AudioEndpointSwitcher::AudioEndpointSwitcher(std::unique_ptr<AudioEndpoints> endpoints,
                                             std::unique_ptr<PreviousOutputStore> store,
                                             QObject *parent)
    : AudioOutputSwitcher(parent),
      m_endpoints(std::move(endpoints)),
      m_store(std::move(store)),
      m_worker(std::make_unique<QThreadPool>())
{
    // One thread that never expires: platform calls run one at a time, in the order they were
    // started, and on the same thread throughout.
    m_worker->setMaxThreadCount(1);
    m_worker->setExpiryTimeout(-1);
}

AudioEndpointSwitcher::~AudioEndpointSwitcher()
{
    // Running work holds a raw pointer to the endpoints, so it must end before they are destroyed.
    // A result it posts is discarded with this object, and the caller's callback for it does not
    // run.
    m_worker->waitForDone();
}

// Runs work on the worker thread and then hands its result to then on the switcher's thread, which
// needs a running event loop there. Work must not touch the switcher's members; state changes
// belong in then.
template <typename Result>
void AudioEndpointSwitcher::onWorker(std::function<Result(AudioEndpoints &)> work,
                                     std::function<void(Result)> then)
{
    QPointer<AudioEndpointSwitcher> self(this);
    AudioEndpoints *endpoints = m_endpoints.get();
    m_worker->start([self, endpoints, work = std::move(work), then = std::move(then)] {
        Result result = work(*endpoints);
        QMetaObject::invokeMethod(
            self.data(),
            [self, then, result = std::move(result)] {
                if (self)
                    then(result);
            },
            Qt::QueuedConnection);
    });
}

// An operation must call the callback it is given exactly once, on every path. Without that call
// the queue stops for good; a second call would start the next operation too early.
void AudioEndpointSwitcher::enqueue(std::function<void(std::function<void()>)> operation)
{
    m_queue.append(std::move(operation));
    if (!m_running)
        runNext();
}

void AudioEndpointSwitcher::runNext()
{
    if (m_queue.isEmpty()) {
        m_running = false;
        return;
    }
    // Set before the operation is called, because one that has nothing to do finishes at once and
    // re-enters this method. Nothing after the call may touch the queue state, which the nested
    // run may have changed already.
    m_running = true;
    auto operation = m_queue.takeFirst();
    operation([this] { runNext(); });
}

// Works in two worker steps, first reading the current default and then finding and selecting the
// virtual device. The gap between them lets the user's output be stored before anything is
// changed.
void AudioEndpointSwitcher::switchToVirtualDevice(std::function<void(bool)> done)
{
    enqueue([this, done](std::function<void()> finished) {
        const auto reply = [done, finished](bool ok) {
            if (done)
                done(ok);
            finished();
        };
        // Tested when the operation's turn comes, not when it was requested, so a switch queued
        // behind a restore sees the restored state.
        if (m_switched) {
            reply(true);
            return;
        }
        onWorker<std::optional<AudioDevice>>(
            [](AudioEndpoints &endpoints) { return endpoints.defaultOutput(); },
            [this, reply](std::optional<AudioDevice> current) {
                // A failed switch keeps the default it remembered; a retry
                // must not take the half-switched state for the user's own.
                if (!m_previousDefault) {
                    // With no default to go back to, the switch is refused rather than made
                    // without a way to undo it.
                    if (!current) {
                        appLogger().warning(kFailedToSet,
                                            QStringLiteral("no default audio output"));
                        reply(false);
                        return;
                    }
                    m_previousDefault = current;
                    // Stored before the output changes: if the process dies right after the
                    // switch, the next start still finds the user's device.
                    m_store->save(*current);
                    appLogger().info(QStringLiteral("Current default audio output: ")
                                     + current->name);
                }
                appLogger().info(QStringLiteral("Switching default audio output to Quorvel Audio"));

                struct Outcome {
                    std::optional<AudioDevice> device;
                    QString error;
                };
                onWorker<Outcome>(
                    [](AudioEndpoints &endpoints) {
                        Outcome outcome;
                        outcome.device = findVirtualDevice(endpoints);
                        if (!outcome.device) {
                            // A creation error is only logged. The second search decides, so a
                            // device that is there after all is still used.
                            const QString error = endpoints.createVirtualDevice();
                            if (!error.isEmpty())
                                appLogger().info(QStringLiteral("Cannot make the virtual audio device: ")
                                                 + error);
                            outcome.device = findVirtualDevice(endpoints);
                        }
                        // An empty error together with a device means success; no device at all is
                        // reported separately below.
                        if (outcome.device)
                            outcome.error = endpoints.setDefaultOutput(outcome.device->id);
                        return outcome;
                    },
                    [this, reply](Outcome outcome) {
                        if (!outcome.device) {
                            appLogger().warning(QStringLiteral(
                                "Do not find virtual audio output device Quorvel Audio"));
                            reply(false);
                            return;
                        }
                        if (!outcome.error.isEmpty()) {
                            appLogger().warning(kFailedToSet, outcome.error);
                            reply(false);
                            return;
                        }
                        // Reached only when the platform accepted the device. On the failure paths
                        // above, the remembered output stays, so a restore can still put it back.
                        m_switched = true;
                        m_captureDeviceId = outcome.device->captureId.isEmpty()
                                                ? std::nullopt
                                                : std::optional(outcome.device->captureId);
                        reply(true);
                    });
            });
    });
}

std::optional<QString> AudioEndpointSwitcher::captureDeviceId() const
{
    return m_switched ? m_captureDeviceId : std::nullopt;
}

// Goes by the remembered output and not by m_switched, so it also undoes a switch that failed
// halfway. On an error all state is kept and a later call can try again; done runs either way and
// is not told of the failure.
void AudioEndpointSwitcher::restoreDefaultOutput(std::function<void()> done)
{
    enqueue([this, done](std::function<void()> finished) {
        const auto reply = thenFinish(done, finished);
        if (!m_previousDefault) {
            reply();
            return;
        }
        const AudioDevice previous = *m_previousDefault;
        appLogger().info(QStringLiteral("Restoring default audio output to ") + previous.name);
        onWorker<QString>(
            [id = previous.id](AudioEndpoints &endpoints) { return endpoints.setDefaultOutput(id); },
            [this, reply](QString error) {
                if (!error.isEmpty()) {
                    appLogger().warning(kFailedToSet, error);
                    reply();
                    return;
                }
                m_previousDefault.reset();
                m_captureDeviceId.reset();
                m_switched = false;
                m_store->clear();
                reply();
            });
    });
}

// Repairs only what an earlier run left. If the stored output is "Speakers" and the default is
// still the virtual device, "Speakers" is put back; if the default is now "Headset", it stays and
// the stored entry is just cleared.
void AudioEndpointSwitcher::restoreAfterUncleanExit(std::function<void()> done)
{
    enqueue([this, done](std::function<void()> finished) {
        const auto reply = thenFinish(done, finished);
        const std::optional<AudioDevice> stored = m_store->load();
        // An output remembered in this run means the stored entry is this run's own and is still
        // needed for its restore.
        if (!stored || m_previousDefault) {
            reply();
            return;
        }
        appLogger().info(QStringLiteral("The last run left the default audio output switched"));
        struct Outcome {
            bool stillVirtual = false;
            QString error;
        };
        onWorker<Outcome>(
            [id = stored->id](AudioEndpoints &endpoints) {
                Outcome outcome;
                const auto current = endpoints.defaultOutput();
                // When the user picked another output since, that choice stays.
                outcome.stillVirtual = current && isVirtualAudioDevice(*current);
                if (outcome.stillVirtual)
                    outcome.error = endpoints.setDefaultOutput(id);
                return outcome;
            },
            [this, reply, name = stored->name](Outcome outcome) {
                if (outcome.stillVirtual) {
                    appLogger().info(QStringLiteral("Restoring default audio output to ") + name);
                    if (!outcome.error.isEmpty()) {
                        // Kept for the next start.
                        appLogger().warning(kFailedToSet, outcome.error);
                        reply();
                        return;
                    }
                }
                m_store->clear();
                reply();
            });
    });
}

// Does not go through the operation queue, so it can run between the two steps of a switch, but it
// shares the worker thread and waits for a platform call in progress. The properties are updated
// before driverChecked, so its listeners read the new values.
void AudioEndpointSwitcher::checkDriver()
{
    onWorker<QString>([](AudioEndpoints &endpoints) { return endpoints.unavailableReason(); },
                      [this](QString problem) {
                          setDriverMissing(!problem.isEmpty(), problem);
                          Q_EMIT driverChecked(!problem.isEmpty());
                      });
}

} // namespace quorvel
