// The device list and its two sources without a network: DNS-SD events from a
// fake browser, UDP replies handed in as datagrams, and a clock the test moves.
#include "connection/discovery/device_discovery.h"
#include "connection/discovery/dns_sd_browser.h"
#include "connection/discovery/udp_discovery.h"

#include "log_capture.h"
#include "test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The tests feed both sources by hand and compare the outcome right after each call. DNS-SD events
// go through the handler that the fake browser was given in start(), UDP replies through
// handleReply(), and both end in the one list that listed() turns into text. Discovery must
// therefore be started before an event is sent. The later tests use UdpDiscovery by itself, with
// their own options and with callbacks that record what was found and lost, and the last one
// covers the splitting of TXT strings.
class FakeBrowser : public DnsSdBrowser
{
public:
    // The counter lives outside the browser, so it keeps counting across however many browsers the
    // factory makes.
    explicit FakeBrowser(int *starts) : m_starts(starts) {}
    // Returning true stands for a reachable daemon. No event is sent from in here: the handler is
    // only kept, and the test decides when to call it.
    bool start(const QString &type, Handler h) override
    {
        ++*m_starts;
        serviceType = type;
        handler = std::move(h);
        return true;
    }
    // Calling an empty std::function throws, so dnsSd() must not be used between a stop and the
    // next start.
    void stop() override { handler = nullptr; }
    QString serviceType;
    Handler handler;

private:
    int *m_starts;
};

// The lambdas inside discovery capture this and write to the members above it. Those have to stay
// declared before discovery, so that they are built before it and destroyed after it.
struct Fixture {
    int browserStarts = 0;
    // Not owned: the unique_ptr returned by the factory owns the browser, so this pointer is good
    // only as long as discovery keeps that object.
    FakeBrowser *browser = nullptr;
    // Milliseconds. No test that uses the fixture moves this clock, so no device in them is lost
    // through silence.
    qint64 now = 100000;
    // No probe leaves the machine: they are recorded here.
    QStringList probes;
    // The parts are given by position: the browser factory, the UDP factory, then the most devices
    // the list may hold.
    DeviceDiscovery discovery{DeviceDiscovery::Parts{
        [this] {
            // The raw pointer has to be taken here, before ownership leaves with the return value.
            auto fake = std::make_unique<FakeBrowser>(&browserStarts);
            browser = fake.get();
            return fake;
        },
        [this](UdpDiscovery::OnDevice found, UdpDiscovery::OnDevice lost) {
            UdpDiscovery::Options options;
            options.now = [this] { return now; };
            // Only the IPv4 address yields a broadcast target. It is also the address by which
            // replies from this PC are told apart.
            options.interfaceAddresses = [] {
                return std::optional<QList<QHostAddress>>({QHostAddress(QStringLiteral("192.168.1.23")),
                                                           QHostAddress(QStringLiteral("::1"))});
            };
            options.sendProbe = [this](const QByteArray &probe, const QHostAddress &target, quint16 port) {
                probes << QString::fromLatin1(probe) + QLatin1Char(' ') + target.toString() + QLatin1Char(':') +
                              QString::number(port);
            };
            return std::make_unique<UdpDiscovery>(std::move(found), std::move(lost), options);
        },
        4}};

    void dnsSd(DnsSdEvent::Kind kind, const QString &name, QMap<QString, QString> txt, const QString &address = {})
    {
        browser->handler(DnsSdEvent{kind, DnsSdService{name, DeviceDiscovery::serviceType(), std::move(txt), address}});
    }
    // The sender's address matters: it becomes the device's address when the reply has no "ip" of
    // its own.
    void udp(const QByteArray &reply, const QString &from = QStringLiteral("10.0.0.7"))
    {
        // udpDiscovery() is null once discovery has stopped, so this needs a running discovery.
        discovery.udpDiscovery()->handleReply(reply, QHostAddress(from));
    }
    // Gives uuid|name|display code|ip in list order. The instance number is left out, so a
    // replacement with the same four values would look unchanged here.
    QStringList listed() const
    {
        QStringList out;
        for (const ReceiverDevice &d : discovery.devices())
            out << d.uuid + QLatin1Char('|') + d.name + QLatin1Char('|') + d.displayCode + QLatin1Char('|') + d.ip;
        return out;
    }
};

// QMap keys are case-sensitive, so "VER" reaches the code under test as written, and folding the
// case is left to that code. A repeated key keeps its last value.
QMap<QString, QString> txt(std::initializer_list<std::pair<QString, QString>> entries)
{
    QMap<QString, QString> map;
    for (const auto &[k, v] : entries)
        map.insert(k, v);
    return map;
}

} // namespace

TEST(DeviceDiscovery, DnsSdEventsBecomeTheList)
{
    using K = DnsSdEvent::Kind;
    struct Row {
        const char *name;
        QMap<QString, QString> txt;
        QString resolved;
        const char *listed; // "" when not listed
    };
    const std::vector<Row> rows{
        {"release", txt({{"ver", "1.4.2"}, {"ip", "10.0.0.5"}, {"dc", "123456"}, {"fn", "Room A"}}), {},
         "svc|Room A|123456|10.0.0.5"},
        {"pre-release", txt({{"ver", "2.0.1-rc1"}, {"ip", "10.0.0.5"}, {"dc", "123456"}}), {}, ""},
        {"no ver", txt({{"ip", "10.0.0.5"}, {"dc", "123456"}}), {}, ""},
        {"no fn", txt({{"ver", "1.0"}, {"ip", "10.0.0.5"}, {"dc", "1"}}), {}, "svc|Quorvel|1|10.0.0.5"},
        {"dc with a letter", txt({{"ver", "1.0"}, {"ip", "10.0.0.5"}, {"dc", "12a4"}}), {}, ""},
        {"dc empty", txt({{"ver", "1.0"}, {"ip", "10.0.0.5"}, {"dc", ""}}), {}, ""},
        {"ip absent: the resolver's", txt({{"ver", "1.0"}, {"dc", "77"}}), "10.0.0.9", "svc|Quorvel|77|10.0.0.9"},
        {"ip empty: the resolver's", txt({{"ver", "1.0"}, {"ip", ""}, {"dc", "77"}}), "10.0.0.9",
         "svc|Quorvel|77|10.0.0.9"},
        {"no address at all", txt({{"ver", "1.0"}, {"dc", "77"}}), {}, ""},
        {"host name in ip", txt({{"ver", "1.0"}, {"ip", "evil.example"}, {"dc", "77"}}), "10.0.0.9", ""},
        {"ip with a port", txt({{"ver", "1.0"}, {"ip", "10.0.0.5:80"}, {"dc", "77"}}), {}, ""},
        {"octal-looking ip", txt({{"ver", "1.0"}, {"ip", "010.0.0.5"}, {"dc", "77"}}), {}, ""},
        // TXT keys are case-insensitive.
        {"upper-case keys", txt({{"VER", "1.0"}, {"IP", "10.0.0.5"}, {"DC", "42"}, {"Fn", "Room B"}}), {},
         "svc|Room B|42|10.0.0.5"},
        {"upper-case pre-release", txt({{"Ver", "1.0-beta"}, {"Ip", "10.0.0.5"}, {"Dc", "42"}}), {}, ""},
        {"markup name is kept as text", txt({{"ver", "1.0"}, {"ip", "10.0.0.5"}, {"dc", "7"}, {"fn", "<b>x</b>"}}),
         {}, "svc|<b>x</b>|7|10.0.0.5"},
    };
    for (const Row &row : rows) {
        // A new fixture for each row, so that no row sees the devices of the one before.
        Fixture f;
        f.discovery.startDiscovery();
        ASSERT_TRUE(f.browser);
        EXPECT_EQ(f.browser->serviceType, QStringLiteral("_kx-quorvel._tcp"));
        f.dnsSd(K::found, QStringLiteral("svc"), row.txt, row.resolved);
        // The same service is reported twice, but the expected text holds one entry at most: the
        // second event must not add a duplicate.
        f.dnsSd(K::resolved, QStringLiteral("svc"), row.txt, row.resolved);
        // An empty text has to become an empty list, because a list holding one empty string would
        // not equal it.
        const QStringList expected = QString::fromLatin1(row.listed).isEmpty() ? QStringList()
                                                                                : QStringList{QString::fromLatin1(row.listed)};
        EXPECT_EQ(f.listed(), expected) << row.name;
        f.discovery.stopDiscovery();
    }
}

// Two different keys are at work: the address decides whether an arriving device replaces a listed
// one, while the TXT uuid decides which one a loss removes.
TEST(DeviceDiscovery, SameAddressKeepsTheLaterAndLossGoesByTxtUuid)
{
    using K = DnsSdEvent::Kind;
    Fixture f;
    f.discovery.startDiscovery();
    QSignalSpy changed(&f.discovery, &DeviceDiscovery::devicesChanged);
    const auto a = txt({{"ver", "1.0"}, {"ip", "10.0.0.5"}, {"dc", "11"}, {"fn", "A"}, {"uuid", "svc-a"}, {"md", "Quorvel"}});
    const auto b = txt({{"ver", "1.0"}, {"ip", "10.0.0.5"}, {"dc", "22"}, {"fn", "B"}, {"uuid", "svc-b"}, {"md", "Quorvel"}});
    f.dnsSd(K::found, QStringLiteral("svc-a"), a);
    // The number is copied now, since the entry it comes from is about to be replaced.
    const qint64 first = f.discovery.devices().at(0).instance;
    f.dnsSd(K::found, QStringLiteral("svc-b"), b);
    EXPECT_EQ(f.listed(), QStringList{QStringLiteral("svc-b|B|22|10.0.0.5")});
    EXPECT_NE(f.discovery.devices().at(0).instance, first) << "a replacement is a new device";
    // A UDP reply for the same address replaces it again.
    f.udp(R"({"dc":"33","fn":"U","id":"u1"})", QStringLiteral("10.0.0.5"));
    EXPECT_EQ(f.listed(), QStringList{QStringLiteral("u1|U|33|10.0.0.5")});
    // One signal for each of the three arrivals: svc-a, svc-b in its place, then u1 in place of
    // that. A replacement is announced once, not as a removal and an addition.
    EXPECT_EQ(changed.count(), 3);

    // A new address, so this is a second entry. It has no "uuid" in its TXT and is listed under
    // its service name, which the loss events below refer to.
    f.dnsSd(K::found, QStringLiteral("svc-c"), txt({{"ver", "1.0"}, {"ip", "10.0.0.6"}, {"dc", "44"}}));
    changed.clear();
    // Not listed, or without the marker, or without uuid: nobody is told.
    f.dnsSd(K::lost, QStringLiteral("svc-x"), txt({{"uuid", "svc-x"}, {"md", "Quorvel"}}));
    f.dnsSd(K::lost, QStringLiteral("svc-c"), txt({{"uuid", "svc-c"}}));
    f.dnsSd(K::lost, QStringLiteral("svc-c"), txt({{"md", "Quorvel"}}));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(f.discovery.devices().size(), 2);
    // The loss removes by the TXT uuid, whatever name the event carries.
    f.dnsSd(K::lost, QStringLiteral("other-name"), txt({{"UUID", "svc-c"}, {"md", "Quorvel"}}));
    // The key was written "UUID", so key case does not matter for a loss either.
    EXPECT_EQ(f.listed(), QStringList{QStringLiteral("u1|U|33|10.0.0.5")});
    EXPECT_EQ(changed.count(), 1);
}

TEST(DeviceDiscovery, TheListIsCappedAndDisposeEmptiesItSilently)
{
    Fixture f; // at most 4 devices
    f.discovery.startDiscovery();
    // Six replies from six different addresses meet a cap of four, so the address alone cannot
    // make room for the last ones.
    for (int i = 1; i <= 6; ++i)
        f.udp(QStringLiteral(R"({"dc":"%1"})").arg(i).toUtf8(), QStringLiteral("10.0.0.%1").arg(i));
    EXPECT_EQ(f.discovery.devices().size(), 4);
    // A known address still replaces its entry at the cap.
    f.dnsSd(DnsSdEvent::Kind::found, QStringLiteral("svc"), txt({{"ver", "1"}, {"ip", "10.0.0.2"}, {"dc", "99"}}));
    EXPECT_EQ(f.discovery.devices().size(), 4);
    // The newcomer stands at the end of the list, not in the place of the entry it replaced.
    EXPECT_EQ(f.discovery.devices().last().uuid, QStringLiteral("svc"));

    // The spy is created after the list was filled, so it counts only signals from stopping and
    // disposing.
    QSignalSpy changed(&f.discovery, &DeviceDiscovery::devicesChanged);
    f.discovery.stopDiscovery();
    EXPECT_EQ(f.discovery.devices().size(), 4) << "stopping keeps the list";
    f.discovery.dispose();
    EXPECT_TRUE(f.discovery.devices().isEmpty());
    EXPECT_EQ(changed.count(), 0);
}

TEST(DeviceDiscovery, TheBrowseStartsOnceAndStopDropsBothSources)
{
    Fixture f;
    f.discovery.startDiscovery();
    f.discovery.startDiscovery();
    // The second start finds a browse running and leaves it alone.
    EXPECT_EQ(f.browserStarts, 1);
    ASSERT_TRUE(f.discovery.udpDiscovery());
    EXPECT_TRUE(f.discovery.udpDiscovery()->isRunning());
    // The first probes go out at once, to the broadcast address of the PC's
    // IPv4 address, the limited broadcast address and the group.
    EXPECT_EQ(f.probes, (QStringList{"quorvel 192.168.1.255:48469", "quorvel 255.255.255.255:48469",
                                     "quorvel 239.255.255.250:48469"}));
    f.discovery.stopDiscovery();
    EXPECT_EQ(f.discovery.udpDiscovery(), nullptr);
    f.discovery.startDiscovery();
    // After a stop the next start does browse again, which makes two starts in all.
    EXPECT_EQ(f.browserStarts, 2);
}

TEST(UdpDiscovery, RepliesBecomeDevices)
{
    struct Row {
        const char *name;
        QByteArray reply;
        const char *from;
        const char *found; // uuid|name|dc|ip, or "" for none
    };
    const std::vector<Row> rows{
        {"nested", R"({"service.attributes":{"dc":12345678,"fn":"Room A"}})", "10.0.0.7",
         "udp-quorvel-10.0.0.7|Room A|12345678|10.0.0.7"},
        {"flat with id and ip", R"({"ip":"10.0.0.8","fn":"B","id":"rx-1","dc":"42"})", "10.0.0.7", "rx-1|B|42|10.0.0.8"},
        {"no fn: named by its address", R"({"dc":"42"})", "10.0.0.7", "udp-quorvel-10.0.0.7|10.0.0.7|42|10.0.0.7"},
        {"empty fn", R"({"dc":"42","fn":""})", "10.0.0.7", "udp-quorvel-10.0.0.7|10.0.0.7|42|10.0.0.7"},
        {"dc with letters is reported", R"({"dc":"4a"})", "10.0.0.7", "udp-quorvel-10.0.0.7|10.0.0.7|4a|10.0.0.7"},
        {"no dc", R"({"fn":"x"})", "10.0.0.7", ""},
        {"empty dc", R"({"dc":""})", "10.0.0.7", ""},
        {"own address in ip", R"({"ip":"192.168.1.23","dc":"1"})", "10.0.0.7", ""},
        {"from own address", R"({"dc":"1"})", "192.168.1.23", ""},
        {"host name in ip", R"({"ip":"rx.local","dc":"1"})", "10.0.0.7", ""},
        {"array", R"([{"dc":"1"}])", "10.0.0.7", ""},
        {"not json", "quorvel", "10.0.0.7", ""},
        {"malformed UTF-8", "{\"dc\":\"1\",\"fn\":\"\xc3\x28\"}", "10.0.0.7", ""},
        {"too deep", QByteArray(40, '[') + QByteArray(40, ']'), "10.0.0.7", ""},
        {"too large", "{\"dc\":\"1\",\"fn\":\"" + QByteArray(kMaxUdpReplyBytes, 'x') + "\"}", "10.0.0.7", ""},
        {"service.attributes not an object", R"({"service.attributes":"x","dc":"5"})", "10.0.0.7",
         "udp-quorvel-10.0.0.7|10.0.0.7|5|10.0.0.7"},
    };
    for (const Row &row : rows) {
        QStringList found;
        UdpDiscovery::Options options;
        options.now = [] { return qint64(0); };
        options.interfaceAddresses = [] {
            return std::optional<QList<QHostAddress>>({QHostAddress(QStringLiteral("192.168.1.23"))});
        };
        // The lost callback may stay empty because the clock stands at 0 and no device can fall
        // silent.
        UdpDiscovery udp(
            [&found](const ReceiverDevice &d) {
                found << d.uuid + QLatin1Char('|') + d.name + QLatin1Char('|') + d.displayCode + QLatin1Char('|') + d.ip;
            },
            {}, options);
        // This reads the interface addresses. It has to come before the reply, or the two rows
        // about the PC's own address would have nothing to match.
        udp.refreshTargets();
        udp.handleReply(row.reply, QHostAddress(QString::fromLatin1(row.from)));
        const QStringList expected = QString::fromLatin1(row.found).isEmpty() ? QStringList()
                                                                               : QStringList{QString::fromLatin1(row.found)};
        EXPECT_EQ(found, expected) << row.name;
    }
}

TEST(UdpDiscovery, TargetsAreEachBroadcastAddressThenTheFixedOnes)
{
    qint64 now = 0;
    // An empty optional stands for a listing that failed, which differs from a listing without
    // addresses.
    std::optional<QList<QHostAddress>> addresses = QList<QHostAddress>{
        QHostAddress(QStringLiteral("192.168.1.23")), QHostAddress(QStringLiteral("fe80::1")),
        QHostAddress(QStringLiteral("192.168.1.40")), QHostAddress(QStringLiteral("10.1.2.3"))};
    UdpDiscovery::Options options;
    options.now = [&now] { return now; };
    options.interfaceAddresses = [&addresses] { return addresses; };
    UdpDiscovery udp({}, {}, options);
    udp.refreshTargets();
    const auto texts = [&udp] {
        QStringList out;
        for (const QHostAddress &a : udp.targets())
            out << a.toString();
        return out;
    };
    EXPECT_EQ(texts(), (QStringList{"192.168.1.255", "10.1.2.255", "255.255.255.255", "239.255.255.250"}));
    EXPECT_TRUE(udp.ownAddresses().contains(QStringLiteral("fe80::1")));

    // Not again within 30 s; a failed listing leaves the fixed two, with a warning.
    addresses.reset();
    now = 29000;
    udp.refreshTargets();
    // The addresses are already gone, so a new listing at 29 s would have left two targets. Four
    // means the old result was kept.
    EXPECT_EQ(texts().size(), 4);
    test::LogCapture log;
    now = 30001;
    udp.refreshTargets();
    EXPECT_EQ(texts(), (QStringList{"255.255.255.255", "239.255.255.250"}));
    EXPECT_EQ(log.count(QStringLiteral("Failed to list network interfaces")), 1);
}

TEST(UdpDiscovery, SilenceForTenPeriodsLosesADeviceAndAReplyRestoresTheCount)
{
    qint64 now = 0;
    QStringList events;
    UdpDiscovery::Options options;
    options.now = [&now] { return now; };
    // An empty list, not an empty optional: the listing succeeds and finds nothing.
    options.interfaceAddresses = [] { return std::optional<QList<QHostAddress>>(QList<QHostAddress>{}); };
    UdpDiscovery udp([&events](const ReceiverDevice &d) { events << QStringLiteral("found ") + d.uuid; },
                     [&events](const ReceiverDevice &d) { events << QStringLiteral("lost ") + d.uuid; }, options);
    const QByteArray reply = R"({"dc":"1","id":"a"})";
    udp.handleReply(reply, QHostAddress(QStringLiteral("10.0.0.7")));
    udp.handleReply(reply, QHostAddress(QStringLiteral("10.0.0.7")));
    EXPECT_EQ(events, QStringList{QStringLiteral("found a")}) << "a known id is replaced silently";

    // Nine silent periods of just over 5 s are counted; a reply resets the count.
    for (int i = 0; i < 9; ++i) {
        now += 5001;
        // A sweep adds one to the count when more than 5 s have passed, so nine steps of 5001 ms
        // stop one short of a loss.
        udp.sweep();
    }
    udp.handleReply(reply, QHostAddress(QStringLiteral("10.0.0.7")));
    for (int i = 0; i < 9; ++i) {
        now += 5001;
        udp.sweep();
    }
    // Exactly 5 s is not silence.
    now += 5000;
    udp.sweep();
    EXPECT_EQ(events.size(), 1);
    // The count stands at nine. With 5000 ms since the last counted period the sweep above added
    // nothing; one more makes 5001 ms, the tenth period, and the device is lost.
    now += 1;
    udp.sweep();
    EXPECT_EQ(events, (QStringList{QStringLiteral("found a"), QStringLiteral("lost a")}));
    // The device has left the map, so a further sweep must not report it again.
    udp.sweep();
    EXPECT_EQ(events.size(), 2);
}

TEST(UdpDiscovery, StopForgetsSilentlyAndStartReportsAgain)
{
    QStringList events;
    UdpDiscovery::Options options;
    // start() sends its first probes at once, so an empty function is needed to keep them off the
    // network.
    options.sendProbe = [](const QByteArray &, const QHostAddress &, quint16) {};
    options.interfaceAddresses = [] { return std::optional<QList<QHostAddress>>(QList<QHostAddress>{}); };
    UdpDiscovery udp([&events](const ReceiverDevice &d) { events << QStringLiteral("found ") + d.uuid; },
                     [&events](const ReceiverDevice &d) { events << QStringLiteral("lost ") + d.uuid; }, options);
    udp.start();
    ASSERT_TRUE(udp.isRunning());
    const quint16 port = udp.localPort();
    EXPECT_NE(port, 0);
    udp.start(); // running: nothing
    // An unchanged port shows that the second start did not open another socket.
    EXPECT_EQ(udp.localPort(), port);
    const QByteArray reply = R"({"dc":"1","id":"a"})";
    udp.handleReply(reply, QHostAddress(QStringLiteral("10.0.0.7")));
    udp.stop();
    EXPECT_FALSE(udp.isRunning());
    EXPECT_TRUE(udp.targets().isEmpty());
    udp.start();
    udp.handleReply(reply, QHostAddress(QStringLiteral("10.0.0.7")));
    // A known id would be replaced silently, so the second "found a" proves that stop() emptied
    // the map. No "lost a" stands between them.
    EXPECT_EQ(events, (QStringList{QStringLiteral("found a"), QStringLiteral("found a")}));
}

TEST(UdpDiscovery, TheDeviceMapIsCapped)
{
    int found = 0;
    UdpDiscovery::Options options;
    options.maxDevices = 3;
    options.interfaceAddresses = [] { return std::optional<QList<QHostAddress>>(QList<QHostAddress>{}); };
    UdpDiscovery udp([&found](const ReceiverDevice &) { ++found; }, {}, options);
    // All five replies share one sender but differ in id, so this map is keyed by id, unlike the
    // device list, which goes by address.
    for (int i = 1; i <= 5; ++i)
        udp.handleReply(QStringLiteral(R"({"dc":"1","id":"d%1"})").arg(i).toUtf8(), QHostAddress(QStringLiteral("10.0.0.7")));
    // Devices beyond the cap are not reported either, so the callbacks and the map agree.
    EXPECT_EQ(found, 3);
    EXPECT_EQ(udp.devices().size(), 3);
}

TEST(DnsSdTxt, StringsSplitAtTheFirstEquals)
{
    const QMap<QString, QString> parsed = parseTxtStrings(
        {"ver=1.2", "fn=a=b", "flag", "=nokey", "VER=2", "ip="});
    EXPECT_EQ(parsed.value(QStringLiteral("ver")), QStringLiteral("1.2"));
    EXPECT_EQ(parsed.value(QStringLiteral("fn")), QStringLiteral("a=b"));
    EXPECT_TRUE(parsed.contains(QStringLiteral("flag")));
    EXPECT_TRUE(parsed.contains(QStringLiteral("ip")));
    // The four keys are ver, fn, flag and ip. "=nokey" is dropped for its empty key, and "VER=2"
    // falls on the existing ver, where the first value stays.
    EXPECT_EQ(parsed.size(), 4);
    QList<QByteArray> many;
    for (int i = 0; i < 200; ++i)
        many << QByteArray("k") + QByteArray::number(i) + "=v";
    // 200 different keys go in, so the cut comes from the limit and not from duplicates.
    EXPECT_EQ(parseTxtStrings(many).size(), kMaxTxtEntries);
}
