// The sound outputs of a PulseAudio server (PipeWire's PulseAudio service
// speaks the same protocol). The virtual device is a null sink named
// quorvel_audio, described as "Quorvel Audio", made when it is missing; the
// sound is captured from its monitor source.

#include "base/logging.h"
#include "media/plugins/audio_output_switcher.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>

namespace quorvel {

namespace {

// Goes into the module arguments as the sink's PulseAudio name, which is the id by which the
// server looks a sink up. The text people see is the separate device.description property.
constexpr auto kSinkName = "quorvel_audio";

// Blocking calls over a threaded main loop, made from one worker thread.
class PulseAudioEndpoints final : public AudioEndpoints
{
public:
    // Only keeps the address. The loop thread and the connection are made by the first call that
    // needs them, through connect().
    explicit PulseAudioEndpoints(QString server) : m_server(std::move(server)) {}
    ~PulseAudioEndpoints() override { disconnect(); }

    // Not a passive test: it opens the connection when there is none, and a successful one stays
    // open for the calls that follow.
    bool isAvailable() override { return connect().isEmpty(); }

    QString unavailableReason() override
    {
        // The connection's error; the dialog says that no PulseAudio or
        // PipeWire sound server answers.
        return connect();
    }

    std::optional<AudioDevice> defaultOutput() override
    {
        // connect() takes and releases the loop lock itself, so it has to be finished before this
        // method takes the lock for its own request.
        if (!connect().isEmpty())
            return std::nullopt;
        struct Reply {
            PulseAudioEndpoints *self;
            QByteArray name;
        } reply{this, {}};
        // Held until the method returns, since both the server query and the later listSinks()
        // call touch the context, which the loop thread uses as well.
        Lock lock(m_loop);
        wait(pa_context_get_server_info(
            m_context,
            [](pa_context *, const pa_server_info *info, void *data) {
                // Runs on the loop thread while the caller sleeps in wait(), so writing to the
                // caller's stack is sound. The name is copied because the info structure belongs
                // to the library and is valid only during the callback.
                auto *reply = static_cast<Reply *>(data);
                if (info && info->default_sink_name)
                    reply->name = info->default_sink_name;
                pa_threaded_mainloop_signal(reply->self->m_loop, 0);
            },
            &reply));
        // Empty when the request failed or the server has no default sink. It must be caught here,
        // before the name is used for the lookup below.
        if (reply.name.isEmpty())
            return std::nullopt;
        const QList<AudioDevice> sinks = listSinks(reply.name.constData());
        // The server named a default but gave no details for it. The name then serves as both id
        // and description, and the monitor source stays empty.
        if (sinks.isEmpty())
            return AudioDevice{QString::fromUtf8(reply.name), QString::fromUtf8(reply.name), {}};
        return sinks.first();
    }

    QList<AudioDevice> outputs() override
    {
        if (!connect().isEmpty())
            return {};
        Lock lock(m_loop);
        // A null name asks for the whole list. A failed request looks the same as a server without
        // sinks: an empty list.
        return listSinks(nullptr);
    }

    QString setDefaultOutput(const QString &id) override
    {
        if (const QString error = connect(); !error.isEmpty())
            return error;
        Lock lock(m_loop);
        const QByteArray name = id.toUtf8();
        bool ok = false;
        // The callback writes through the reference to ok, so the local has to outlive the
        // request; wait() guarantees that. If no operation could be made, ok stays false and the
        // context's error is returned.
        wait(pa_context_set_default_sink(m_context, name.constData(), &PulseAudioEndpoints::onSuccess,
                                         successReply(ok)));
        return ok ? QString() : lastError();
    }

    QString createVirtualDevice() override
    {
        if (const QString error = connect(); !error.isEmpty())
            return error;
        appLogger().info(QStringLiteral("Making the virtual audio device Quorvel Audio"));
        Lock lock(m_loop);
        struct Reply {
            PulseAudioEndpoints *self;
            // Starts as the invalid index, so a request that was never sent and a module the
            // server refused end in the same error branch.
            uint32_t index;
        } reply{this, PA_INVALID_INDEX};
        // Two levels of quoting: the single quotes hold the property list together as one module
        // argument, the double quotes hold the description together because it contains a space.
        const QByteArray arguments =
            QByteArrayLiteral("sink_name=") + kSinkName
            + QByteArrayLiteral(" sink_properties='device.description=\"Quorvel Audio\"'");
        // Each call loads a module without looking for an existing sink of that name, so that
        // check is up to the caller.
        wait(pa_context_load_module(
            m_context, "module-null-sink", arguments.constData(),
            [](pa_context *, uint32_t index, void *data) {
                auto *reply = static_cast<Reply *>(data);
                reply->index = index;
                pa_threaded_mainloop_signal(reply->self->m_loop, 0);
            },
            &reply));
        // The index serves only as the success test and is not kept, so nothing in this class
        // unloads the module again.
        return reply.index == PA_INVALID_INDEX ? lastError() : QString();
    }

private:
    // Holds the main loop's lock for a scope, so that early returns release it too. Callbacks run
    // on the loop thread with this lock held, which is why a request and the reading of its result
    // cannot interleave with them.
    class Lock
    {
    public:
        explicit Lock(pa_threaded_mainloop *loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }

    private:
        pa_threaded_mainloop *m_loop;
    };

    struct SuccessReply {
        PulseAudioEndpoints *self;
        bool *ok;
    };
    // A single slot, reused by each request that takes onSuccess. This works because a request is
    // waited for before the next one is made; two at once would overwrite each other's target.
    SuccessReply m_successReply{};

    void *successReply(bool &ok)
    {
        m_successReply = {this, &ok};
        return &m_successReply;
    }

    static void onSuccess(pa_context *, int success, void *data)
    {
        auto *reply = static_cast<SuccessReply *>(data);
        *reply->ok = success != 0;
        // Signalled after the result is stored. The waiter wakes once the loop thread gives up the
        // lock, and then sees the finished value.
        pa_threaded_mainloop_signal(reply->self->m_loop, 0);
    }

    // With the loop locked: waits until the operation is done.
    void wait(pa_operation *operation)
    {
        // The library returns null when it cannot send a request, for example on a context that is
        // no longer ready. The caller's reply then keeps its initial value, which it reads as
        // failure.
        if (!operation)
            return;
        // A loop rather than a single wait, because the signal is shared: a context state change
        // wakes it as well. When the connection dies its operations are cancelled, which ends the
        // loop instead of leaving it hanging.
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(m_loop);
        pa_operation_unref(operation);
    }

    // With the loop locked: the sinks, or the one of that name.
    QList<AudioDevice> listSinks(const char *name)
    {
        struct Reply {
            PulseAudioEndpoints *self;
            QList<AudioDevice> sinks;
        } reply{this, {}};
        const auto onSink = [](pa_context *, const pa_sink_info *info, int eol, void *data) {
            auto *reply = static_cast<Reply *>(data);
            // Called once for each sink with eol 0, then once more without a sink to close the
            // list.
            if (eol == 0 && info) {
                // The strings are copied, as they are valid only during the callback. A sink
                // without a description shows its name, and one without a monitor source gets an
                // empty string there.
                reply->sinks.append({QString::fromUtf8(info->name),
                                     QString::fromUtf8(info->description ? info->description
                                                                         : info->name),
                                     QString::fromUtf8(info->monitor_source_name
                                                           ? info->monitor_source_name
                                                           : "")});
            }
            // Positive marks the end of the list and negative an error, such as an unknown name.
            // Both must wake the waiter; after an error the list is simply empty.
            if (eol != 0)
                pa_threaded_mainloop_signal(reply->self->m_loop, 0);
        };
        wait(name ? pa_context_get_sink_info_by_name(m_context, name, onSink, &reply)
                  : pa_context_get_sink_info_list(m_context, onSink, &reply));
        return reply.sinks;
    }

    // Needs a context and the loop lock. It gives the context's most recent error, so read it
    // before another request is made.
    QString lastError() const
    {
        return QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
    }

    // "" once connected; the reason otherwise. Reconnects after the server
    // went away.
    QString connect()
    {
        if (m_context) {
            // The inner scope ends the lock before disconnect() below, which stops the loop;
            // stopping it with the lock held would deadlock.
            Lock lock(m_loop);
            if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
                return {};
        }
        // Clears away a dead connection or the remains of a failed attempt. Error returns further
        // down leave their loop and context in place for this call or the destructor to free.
        disconnect();
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0)
            return QStringLiteral("cannot start the sound server loop");
        // From here on the loop thread is running, so the context is created and watched under the
        // lock. It is released by the waits below and on return.
        Lock lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Quorvel Sender");
        // Wakes the wait at the end of this method at each state change, and also wait() when the
        // server goes away during a request.
        pa_context_set_state_callback(
            m_context,
            [](pa_context *, void *loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
            },
            m_loop);
        const QByteArray server = m_server.toUtf8();
        // A null server lets the library choose its default one. The no-autospawn flag makes a
        // missing server an error instead of starting a daemon.
        if (pa_context_connect(m_context, server.isEmpty() ? nullptr : server.constData(),
                               PA_CONTEXT_NOAUTOSPAWN, nullptr)
            < 0)
            return QStringLiteral("cannot reach the sound server: ") + lastError();
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                return {};
            // The states on the way to ready count as good; failed and terminated do not, and
            // waiting on would then never end.
            if (!PA_CONTEXT_IS_GOOD(state))
                return QStringLiteral("cannot reach the sound server: ") + lastError();
            pa_threaded_mainloop_wait(m_loop);
        }
    }

    void disconnect()
    {
        if (m_context) {
            pa_threaded_mainloop_lock(m_loop);
            // Removed first, so that the state change caused by disconnecting does not call back
            // into a loop that is being taken down.
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            pa_threaded_mainloop_unlock(m_loop);
            m_context = nullptr;
        }
        // The context uses this loop's API, so it has to be gone before the loop is freed. The
        // lock was released above because stopping joins the loop thread.
        if (m_loop) {
            pa_threaded_mainloop_stop(m_loop);
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
        }
    }

    QString m_server;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

} // namespace

// Joins the PulseAudio calls with an output store made from the preferences. No connection is
// opened here, so this succeeds without a sound server too.
std::unique_ptr<AudioOutputSwitcher> createAudioOutputSwitcher(const QString &server, Preferences &preferences,
                                                               QObject *parent)
{
    return std::make_unique<AudioEndpointSwitcher>(std::make_unique<PulseAudioEndpoints>(server),
                                                   createPreferencesOutputStore(preferences), parent);
}

} // namespace quorvel
