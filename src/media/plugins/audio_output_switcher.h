#pragma once
// Makes the product's virtual audio device "Quorvel Audio" the default sound
// output while a presentation shares the PC's sound, so that the sound can be
// captured from it, and puts the user's previous default back afterwards.
//
// AudioOutputSwitcher is what the session, the source dialog and the exit
// procedure use. AudioEndpointSwitcher implements it over the platform's
// AudioEndpoints (PulseAudio on Linux; Windows' endpoints would be another
// AudioEndpoints). Every result arrives on the thread that owns the switcher
// (the main thread); the platform calls run on a worker thread of its own.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace quorvel {
class Preferences;
}

namespace quorvel {

inline constexpr auto kVirtualAudioDeviceName = "Quorvel Audio";

class AudioOutputSwitcher : public QObject
{
    Q_OBJECT
    // True when the virtual audio device can be neither found nor made (the
    // sound system cannot be reached); the source dialog then greys out the
    // share-sound option. Updated by checkDriver().
    Q_PROPERTY(bool driverMissing READ driverMissing NOTIFY driverMissingChanged)
    // While the driver is missing: why the sound system cannot be reached, in
    // its own words (e.g. the sound server's connection error); the source
    // dialog words the rest in the person's language. "" otherwise.
    Q_PROPERTY(QString driverProblem READ driverProblem NOTIFY driverMissingChanged)

public:
    using QObject::QObject;

    // Makes the virtual device the default output, remembering the previous
    // default; true on success or when already switched.
    virtual void switchToVirtualDevice(std::function<void(bool)> done) = 0;
    // After a successful switch: the capture device that carries the sound
    // sent to the virtual device; none otherwise.
    virtual std::optional<QString> captureDeviceId() const = 0;
    // Puts the remembered default back; nothing when nothing is remembered.
    virtual void restoreDefaultOutput(std::function<void()> done = {}) = 0;
    // At start-up: when an earlier run ended without restoring (crash, kill),
    // puts back the default it had remembered.
    virtual void restoreAfterUncleanExit(std::function<void()> done = {}) = 0;

    bool driverMissing() const { return m_driverMissing; }
    QString driverProblem() const { return m_driverProblem; }
    Q_INVOKABLE virtual void checkDriver() = 0;

Q_SIGNALS:
    void driverMissingChanged();
    // Each checkDriver() ends with this, changed or not.
    void driverChecked(bool missing);

protected:
    void setDriverMissing(bool missing, const QString &problem = {});

private:
    bool m_driverMissing = false;
    QString m_driverProblem;
};

// An output device as the platform gives it.
struct AudioDevice {
    QString id;        // the platform's identifier
    QString name;      // the name people see
    QString captureId; // the capture device that records this output, if any
};

// The platform's sound outputs. Calls block and run on the switcher's worker
// thread only. Errors come back as text ("" = success).
class AudioEndpoints
{
public:
    virtual ~AudioEndpoints() = default;
    virtual bool isAvailable() = 0;
    // "" when available; else why the sound system cannot be reached, in its
    // own words.
    virtual QString unavailableReason() { return isAvailable() ? QString() : QStringLiteral("no sound system answers"); }
    virtual std::optional<AudioDevice> defaultOutput() = 0;
    virtual QList<AudioDevice> outputs() = 0;
    virtual QString setDefaultOutput(const QString &id) = 0;
    // Makes the virtual device when the platform can (Linux: a null sink);
    // an error text when it cannot.
    virtual QString createVirtualDevice() = 0;
};

// The stored previous default, kept so that a run that ends without
// restoring (crash, kill) can be repaired at the next start.
class PreviousOutputStore
{
public:
    virtual ~PreviousOutputStore() = default;
    virtual std::optional<AudioDevice> load() const = 0;
    virtual void save(const AudioDevice &device) = 0;
    virtual void clear() = 0;
};

// The store in the given preferences.
std::unique_ptr<PreviousOutputStore> createPreferencesOutputStore(Preferences &preferences);

class AudioEndpointSwitcher final : public AudioOutputSwitcher
{
    Q_OBJECT
public:
    AudioEndpointSwitcher(std::unique_ptr<AudioEndpoints> endpoints,
                          std::unique_ptr<PreviousOutputStore> store, QObject *parent = nullptr);
    ~AudioEndpointSwitcher() override;

    void switchToVirtualDevice(std::function<void(bool)> done) override;
    std::optional<QString> captureDeviceId() const override;
    void restoreDefaultOutput(std::function<void()> done = {}) override;
    void restoreAfterUncleanExit(std::function<void()> done = {}) override;
    void checkDriver() override;

    std::optional<AudioDevice> previousDefault() const { return m_previousDefault; }
    bool isSwitched() const { return m_switched; }

private:
    template <typename Result>
    void onWorker(std::function<Result(AudioEndpoints &)> work,
                  std::function<void(Result)> then);
    // Operations run one after another in the order they were asked for.
    void enqueue(std::function<void(std::function<void()> finished)> operation);
    void runNext();

    std::unique_ptr<AudioEndpoints> m_endpoints;
    std::unique_ptr<PreviousOutputStore> m_store;
    std::unique_ptr<QThreadPool> m_worker;
    QList<std::function<void(std::function<void()>)>> m_queue;
    bool m_running = false;
    std::optional<AudioDevice> m_previousDefault;
    std::optional<QString> m_captureDeviceId;
    bool m_switched = false;
};

// This platform's switcher (PulseAudio here), remembering the user's output
// in the given preferences. An empty server means the user's default sound
// server.
std::unique_ptr<AudioOutputSwitcher> createAudioOutputSwitcher(const QString &server, Preferences &preferences,
                                                               QObject *parent = nullptr);

// Whether an output is the virtual device: its name contains "Quorvel Audio".
bool isVirtualAudioDevice(const AudioDevice &device);

} // namespace quorvel
