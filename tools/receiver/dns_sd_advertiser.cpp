/*
 * Publishes one service through an Avahi client that runs on a poll thread of its own, while the
 * caller blocks until the outcome is known. start() creates the client, starts the thread and
 * waits on a condition variable. From there the callbacks carry the work: a running client leads
 * to publish(), the entry group's state arrives in onGroup(), and finish() stores the result under
 * the mutex and wakes the waiter. stop() must halt the thread before anything is freed, and the
 * destructor relies on it.
 */
#include "receiver/dns_sd_advertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorvel::receiver {

struct DnsSdAdvertiser::Private {
    AvahiThreadedPoll *poll = nullptr;
    AvahiClient *client = nullptr;
    AvahiEntryGroup *group = nullptr;
    DnsSdAdvertisement advertisement;
    std::mutex mutex;
    std::condition_variable settled;
    bool done = false;
    bool ok = false;
    QString error;

    // The first outcome wins: a collision reported after the service was established leaves done,
    // ok and error as they were.
    void finish(bool success, const QString &why)
    {
        std::lock_guard lock(mutex);
        if (done)
            return;
        done = true;
        ok = success;
        error = why;
        settled.notify_all();
    }

    static void onGroup(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata)
    {
        auto *self = static_cast<Private *>(userdata);
        if (state == AVAHI_ENTRY_GROUP_ESTABLISHED)
            self->finish(true, {});
        else if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE)
            self->finish(false, QString::fromUtf8(avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group)))));
    }

    void publish(AvahiClient *c)
    {
        // The running state can be reported again, for instance after a host name change; one
        // group must not be filled twice.
        if (group)
            return;
        group = avahi_entry_group_new(c, onGroup, this);
        AvahiStringList *txt = nullptr;
        // avahi_string_list_add prepends: add in reverse to keep the order.
        for (auto it = advertisement.txt.rbegin(); it != advertisement.txt.rend(); ++it)
            txt = avahi_string_list_add(txt, (it->first + QLatin1Char('=') + it->second).toUtf8().constData());
        const int result = group ? avahi_entry_group_add_service_strlst(
                                       group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
                                       advertisement.name.toUtf8().constData(), advertisement.type.toUtf8().constData(),
                                       nullptr, nullptr, advertisement.port, txt)
                                 : avahi_client_errno(c);
        avahi_string_list_free(txt);
        // The commit is tried only after the add succeeded. Success is not reported here, since
        // the daemon confirms it later through onGroup().
        if (result < 0 || avahi_entry_group_commit(group) < 0)
            finish(false, QString::fromUtf8(avahi_strerror(result < 0 ? result : avahi_client_errno(c))));
    }

    // Avahi may call this from inside avahi_client_new(), before start() has stored the client, so
    // the handle is taken from the argument.
    static void onClient(AvahiClient *c, AvahiClientState state, void *userdata)
    {
        auto *self = static_cast<Private *>(userdata);
        if (state == AVAHI_CLIENT_S_RUNNING)
            self->publish(c);
        else if (state == AVAHI_CLIENT_FAILURE)
            self->finish(false, QString::fromUtf8(avahi_strerror(avahi_client_errno(c))));
    }
};

DnsSdAdvertiser::DnsSdAdvertiser() : d(std::make_unique<Private>()) {}

DnsSdAdvertiser::~DnsSdAdvertiser() { stop(); }

bool DnsSdAdvertiser::start(const DnsSdAdvertisement &advertisement, int timeoutMs)
{
    d->advertisement = advertisement;
    d->poll = avahi_threaded_poll_new();
    if (!d->poll) {
        d->error = QStringLiteral("no Avahi poll");
        return false;
    }
    int error = 0;
    avahi_threaded_poll_lock(d->poll);
    d->client = avahi_client_new(avahi_threaded_poll_get(d->poll), static_cast<AvahiClientFlags>(0), Private::onClient,
                                 d.get(), &error);
    avahi_threaded_poll_unlock(d->poll);
    if (!d->client) {
        d->error = QString::fromUtf8(avahi_strerror(error));
        stop();
        return false;
    }
    avahi_threaded_poll_start(d->poll);
    std::unique_lock lock(d->mutex);
    // The predicate also covers a failure that finish() recorded before this wait began; without
    // it that wake-up would be missed.
    d->settled.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return d->done; });
    if (!d->done)
        d->error = QStringLiteral("the service was not established in time");
    return d->done && d->ok;
}

void DnsSdAdvertiser::stop()
{
    if (!d->poll)
        return;
    // Once the thread has stopped no callback can run, so the client and the poll can be freed
    // without a race.
    avahi_threaded_poll_stop(d->poll);
    if (d->client)
        avahi_client_free(d->client); // frees the group too
    d->client = nullptr;
    d->group = nullptr;
    avahi_threaded_poll_free(d->poll);
    d->poll = nullptr;
}

QString DnsSdAdvertiser::errorString() const { return d->error; }

} // namespace quorvel::receiver
