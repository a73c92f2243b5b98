/*
 * Browses for DNS-SD services through the Avahi daemon and reports each service name as found or
 * lost. start() creates the client, whose running state creates the browser; onBrowse() then
 * starts a resolver for a new name, and onResolved() fills in the details and calls the handler.
 * The services map ties these callbacks together: its key is the name alone, so sightings on
 * several interfaces and protocols share one entry. The callbacks are driven by the poll object,
 * which must outlive the client.
 */
#include "connection/discovery/avahi_dns_sd_browser.h"

#include "base/logging.h"
#include "connection/discovery/avahi_qt_poll.h"

#include <QList>
#include <QSet>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>

#include <map>

namespace quorvel {

namespace {

const Logger &avahiLogger()
{
    static const Logger logger(QStringLiteral("quorvel.discovery"));
    return logger;
}

// At most this many services are tracked at once; the device list holds fewer.
constexpr size_t kMaxServices = 512;

// TXT entries are counted bytes and may contain zeros, so the length is taken from Avahi and not
// from a terminator. Entries past kMaxTxtEntries are ignored, and a null list gives an empty set
// of strings.
QMap<QString, QString> txtOf(AvahiStringList *list)
{
    QList<QByteArray> strings;
    for (AvahiStringList *entry = list; entry && strings.size() < kMaxTxtEntries; entry = avahi_string_list_get_next(entry)) {
        strings << QByteArray(reinterpret_cast<const char *>(avahi_string_list_get_text(entry)),
                              static_cast<qsizetype>(avahi_string_list_get_size(entry)));
    }
    return parseTxtStrings(strings);
}

} // namespace

struct AvahiDnsSdBrowser::Private {
    // An entry exists while the name is seen somewhere. The resolver is set only while a resolve
    // is running, and reported turns true once the service was found, which is what entitles it to
    // a lost event later.
    struct Service {
        QSet<QPair<int, int>> seenOn; // interface, protocol
        AvahiServiceResolver *resolver = nullptr;
        bool reported = false;
        DnsSdService service;
    };

    AvahiQtPoll poll;
    AvahiClient *client = nullptr;
    AvahiServiceBrowser *browser = nullptr;
    // Kept as a member because the browser is created in a callback, which can come after start()
    // has returned.
    QByteArray serviceType;
    Handler handler;
    std::map<QString, Service> services;

    static void onClientState(AvahiClient *client, AvahiClientState state, void *userdata)
    {
        auto *self = static_cast<Private *>(userdata);
        // The running state can be entered more than once, and the check on browser prevents a
        // second one from being created.
        if (state == AVAHI_CLIENT_S_RUNNING && !self->browser) {
            self->browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                      self->serviceType.constData(), nullptr,
                                                      static_cast<AvahiLookupFlags>(0), onBrowse, self);
            if (!self->browser)
                avahiLogger().warning(QStringLiteral("DNS-SD browse failed"),
                                      QString::fromUtf8(avahi_strerror(avahi_client_errno(client))));
        } else if (state == AVAHI_CLIENT_FAILURE) {
            avahiLogger().warning(QStringLiteral("DNS-SD daemon connection lost"),
                                  QString::fromUtf8(avahi_strerror(avahi_client_errno(client))));
        }
    }

    static void onBrowse(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiBrowserEvent event, const char *name, const char *type, const char *domain,
                         AvahiLookupResultFlags, void *userdata)
    {
        auto *self = static_cast<Private *>(userdata);
        if (event == AVAHI_BROWSER_FAILURE) {
            avahiLogger().warning(QStringLiteral("DNS-SD browse failed"));
            return;
        }
        // Events that only mark the progress of browsing carry no name and change nothing here.
        if (!name || (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE))
            return;
        const QString key = QString::fromUtf8(name);
        const QPair<int, int> where{interface, protocol};
        if (event == AVAHI_BROWSER_NEW) {
            // The limit stops new names only; a name already tracked can still gain interfaces,
            // which later removals rely on.
            if (!self->services.count(key) && self->services.size() >= kMaxServices)
                return;
            Service &service = self->services[key];
            service.seenOn.insert(where);
            // One resolve per name is enough. If an earlier one failed, both conditions are false,
            // so the next sighting on another interface or protocol tries again.
            if (service.resolver || service.reported)
                return;
            // The lookup runs on the interface and protocol of the sighting but asks for an IPv4
            // address, even when the service was seen over IPv6.
            service.resolver = avahi_service_resolver_new(self->client, interface, protocol,
                                                          name, type, domain, AVAHI_PROTO_INET,
                                                          static_cast<AvahiLookupFlags>(0), onResolved, self);
            return;
        }
        const auto it = self->services.find(key);
        if (it == self->services.end())
            return;
        it->second.seenOn.remove(where);
        // The service is lost only when its last sighting goes: seen on interfaces 2 and 3, the
        // removal on 2 leaves the entry and the removal on 3 erases it.
        if (!it->second.seenOn.isEmpty())
            return;
        // The entry is moved out and erased before the handler runs, so a handler that changes the
        // map cannot invalidate what is still used here.
        const Service gone = std::move(it->second);
        self->services.erase(it);
        if (gone.resolver)
            avahi_service_resolver_free(gone.resolver);
        // A name that was never resolved disappears silently, so the handler gets no lost event
        // without an earlier found one.
        if (gone.reported && self->handler)
            self->handler(DnsSdEvent{DnsSdEvent::Kind::lost, gone.service});
    }

    static void onResolved(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                           const char *name, const char *type, const char *, const char *,
                           const AvahiAddress *address, uint16_t, AvahiStringList *txt, AvahiLookupResultFlags,
                           void *userdata)
    {
        auto *self = static_cast<Private *>(userdata);
        const auto it = name ? self->services.find(QString::fromUtf8(name)) : self->services.end();
        // The result counts only if the entry still waits for exactly this resolver; otherwise the
        // resolver is freed and the entry is left as it is.
        if (it == self->services.end() || it->second.resolver != resolver) {
            avahi_service_resolver_free(resolver);
            return;
        }
        Service &service = it->second;
        // Cleared together with the free below, so that neither a removal nor clear() frees the
        // resolver a second time. Freeing it after its first answer also ends further callbacks
        // from it.
        service.resolver = nullptr;
        avahi_service_resolver_free(resolver);
        if (event != AVAHI_RESOLVER_FOUND) {
            avahiLogger().fine(QStringLiteral("DNS-SD service not resolved: ") + it->first);
            return;
        }
        service.service.name = it->first;
        service.service.type = QString::fromUtf8(type);
        service.service.txt = txtOf(txt);
        if (address && address->proto == AVAHI_PROTO_INET) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            avahi_address_snprint(text, sizeof text, address);
            service.service.address = QString::fromLatin1(text);
        }
        // Set before the handler is called, and also when no IPv4 address came with the answer;
        // the service is then reported with its address field not filled in.
        service.reported = true;
        if (self->handler)
            self->handler(DnsSdEvent{DnsSdEvent::Kind::found, service.service});
    }

    void clear()
    {
        // Resolvers and the browser go before the client, because avahi_client_free() also frees
        // the objects that belong to it, and freeing them afterwards would be a double free.
        for (auto &[name, service] : services) {
            if (service.resolver)
                avahi_service_resolver_free(service.resolver);
        }
        services.clear();
        if (browser)
            avahi_service_browser_free(browser);
        browser = nullptr;
        if (client)
            avahi_client_free(client);
        // With the pointers and the map reset, a second call does nothing, as when the destructor
        // follows an explicit stop().
        client = nullptr;
    }
};

AvahiDnsSdBrowser::AvahiDnsSdBrowser() : d(std::make_unique<Private>()) {}

AvahiDnsSdBrowser::~AvahiDnsSdBrowser() { stop(); }

bool AvahiDnsSdBrowser::start(const QString &serviceType, Handler handler)
{
    // While a client exists, the call keeps the first service type and handler; stop() has to come
    // first to change them.
    if (d->client)
        return true;
    // The type and handler are stored before the client is created, since the state callback may
    // use the type before avahi_client_new() returns.
    d->serviceType = serviceType.toUtf8();
    d->handler = std::move(handler);
    int error = 0;
    // The state callback may run inside avahi_client_new: it gets the client itself.
    d->client = avahi_client_new(d->poll.api(), static_cast<AvahiClientFlags>(0), Private::onClientState, d.get(),
                                 &error);
    // The client stays null on failure, so start() can be called again later.
    if (!d->client) {
        avahiLogger().warning(QStringLiteral("DNS-SD daemon not reachable"), QString::fromUtf8(avahi_strerror(error)));
        return false;
    }
    return true;
}

void AvahiDnsSdBrowser::stop()
{
    // Stopping sends no lost events for services already reported; a caller that lists them has to
    // clear its list itself.
    d->handler = nullptr;
    d->clear();
}

} // namespace quorvel
