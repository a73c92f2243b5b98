#pragma once
// The platform's DNS-SD browse for one service type, as the device list needs
// it. A backend reports each service found with its TXT record and the IPv4
// address its resolver gave (empty when none), and each service lost with the
// TXT record it had when found (the platform's own removal carries none).
//
// Values from the network are bounded by the backend: at most kMaxTxtEntries
// TXT entries, each key and value at most 255 bytes (as on the wire).

#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace quorvel {

inline constexpr int kMaxTxtEntries = 64;

struct DnsSdService {
    QString name;
    QString type;
    // Keys as sent (readers compare them without case); a key without "="
    // maps to "".
    QMap<QString, QString> txt;
    // The resolver's IPv4 address as text; empty when there is none.
    QString address;
};

struct DnsSdEvent {
    enum class Kind { found, resolved, lost };
    Kind kind = Kind::found;
    DnsSdService service;
};

class DnsSdBrowser
{
public:
    using Handler = std::function<void(const DnsSdEvent &event)>;
    virtual ~DnsSdBrowser() = default;
    // Starts browsing; events reach the handler on the thread that called
    // start. False when the platform's DNS-SD service cannot be reached.
    virtual bool start(const QString &serviceType, Handler handler) = 0;
    virtual void stop() = 0;
};

using DnsSdBrowserFactory = std::function<std::unique_ptr<DnsSdBrowser>()>;

// Splits "key=value" TXT strings as DNS-SD does: the key up to the first "=",
// the rest the value; empty keys and entries past the limit are dropped, and
// the first of two equal keys (compared without case) wins.
QMap<QString, QString> parseTxtStrings(const QList<QByteArray> &strings);

// Holds the platform's browse for one service type: created at the first
// start, dropped at stop. A second start while one exists does nothing.
class MdnsBrowser
{
public:
    MdnsBrowser(QString serviceType, DnsSdBrowserFactory factory);
    ~MdnsBrowser();
    void start(DnsSdBrowser::Handler handler);
    void stop();
    bool isBrowsing() const { return m_browser != nullptr; }

private:
    QString m_serviceType;
    DnsSdBrowserFactory m_factory;
    std::unique_ptr<DnsSdBrowser> m_browser;
};

} // namespace quorvel
