#pragma once
// The binding to the virtual-display plug-in, which adds an extra, virtual
// monitor so that a person can share an extended desktop ("Screen
// extension"). The plug-in speaks a method channel, "lumen_virtual_display"
// ("initialize", "isSupported", "startVirtualDisplay", "stopVirtualDisplay"),
// and an event channel, "LumenVirtualDisplay.Event", whose events are maps
// with an "event" key ("virtualDisplayInitialized", "virtualDisplayStarted",
// "virtualDisplayStopped", "virtualDisplayError").
//
// IVirtualDisplayPlugin is the plug-in's side of both channels; each platform
// makes its own (createVirtualDisplayPlugin). VirtualDisplay holds the
// "initialized" flag and sends each method only when the contract allows it;
// VirtualDisplayEvents splits the event stream by name.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// One answer of the method channel: a value (an invalid QVariant is the
// plug-in's null) or, when `error` is not empty, a failed call.
struct VirtualDisplayReply {
    QVariant value;
    QString error;

    static VirtualDisplayReply of(QVariant value) { return {std::move(value), {}}; }
    static VirtualDisplayReply failure(QString error) { return {{}, std::move(error)}; }
};

inline constexpr auto kVirtualDisplayMethodChannel = "lumen_virtual_display";
inline constexpr auto kVirtualDisplayEventChannel = "LumenVirtualDisplay.Event";

class IVirtualDisplayPlugin : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    using Reply = std::function<void(const VirtualDisplayReply &)>;

    // Invokes a method of the method channel. `reply` runs once on the main
    // thread, at once or later; a plug-in that never answers never calls it.
    virtual void invoke(const QString &method, const QVariantMap &arguments, Reply reply) = 0;

Q_SIGNALS:
    // One event of the event channel: a map with an "event" key.
    void event(const QVariantMap &event);
    // An error on the event channel; `exception` for a thrown error, which is
    // reported as an uncaught error, other error objects are ignored.
    void eventError(const QString &error, bool exception);
};

// The four event streams, fed from the plug-in's event channel.
class VirtualDisplayEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // One platform event, re-emitted as {name: the whole map}: the first key
    // is the name and its value the payload.
    void dispatch(const QVariantMap &named);

Q_SIGNALS:
    void virtualDisplayInitialized(const QVariantMap &event);
    void virtualDisplayStarted(const QVariantMap &event);
    void virtualDisplayStopped(const QVariantMap &event);
    void virtualDisplayError(const QVariantMap &event);
};

class VirtualDisplay : public QObject
{
    Q_OBJECT
public:
    // Results of "isSupported" and "startVirtualDisplay": the plug-in's bool,
    // none for its null; `error` not empty when the call failed.
    using BoolResult = std::function<void(std::optional<bool> value, const QString &error)>;

    explicit VirtualDisplay(std::unique_ptr<IVirtualDisplayPlugin> plugin, QObject *parent = nullptr);
    ~VirtualDisplay() override;

    bool initialized() const { return m_initialized; }
    VirtualDisplayEvents *events() { return &m_events; }
    IVirtualDisplayPlugin *plugin() const { return m_plugin.get(); }

    // Sends "initialize" {"options": {}} unless already initialized; done(true)
    // without a call when it is. A null answer is an error that reaches
    // `done` (false, with the error).
    void initialize(std::function<void(bool initialized, const QString &error)> done);
    void isSupported(BoolResult done);
    // Without a successful initialize: done(false) and nothing is sent.
    void startVirtualDisplay(int pixelWidth, int pixelHeight, BoolResult done);
    // Sent only once initialized; `done` runs when the plug-in answered (at
    // once when nothing is sent).
    void stopVirtualDisplay(std::function<void()> done = {});

private:
    std::unique_ptr<IVirtualDisplayPlugin> m_plugin;
    VirtualDisplayEvents m_events;
    bool m_initialized = false;
};

// This platform's plug-in. On Linux a RandR monitor over a grown X
// framebuffer; a stand-in that answers "not supported" (and says so in the
// log) in a Wayland session or on an X server without RandR 1.5.
std::unique_ptr<IVirtualDisplayPlugin> createVirtualDisplayPlugin();

} // namespace quorvel
