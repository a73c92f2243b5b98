/*
 * Parses raw TXT strings into a map and manages the one platform browse that the factory makes. A
 * browser that cannot start is dropped, so a later start tries with a fresh one; stop ends a
 * browse before destroying it.
 */
#include "connection/discovery/dns_sd_browser.h"

#include "base/logging.h"

#include <QList>
#include <QSet>

namespace quorvel {

QMap<QString, QString> parseTxtStrings(const QList<QByteArray> &strings)
{
    QMap<QString, QString> txt;
    QSet<QString> seen;
    for (const QByteArray &entry : strings) {
        if (txt.size() >= kMaxTxtEntries)
            break;
        // The cut applies to the whole entry, which bounds key and value together.
        const QByteArray bounded = entry.left(255);
        const qsizetype equals = bounded.indexOf('=');
        const QString key = QString::fromUtf8(equals < 0 ? bounded : bounded.left(equals));
        if (key.isEmpty() || seen.contains(key.toLower()))
            continue;
        // The map keeps keys as sent and would hold "ver" and "VER" apart; the lower-case set
        // catches this, so "ver=1", "VER=2" yields only ver = 1.
        seen.insert(key.toLower());
        txt.insert(key, equals < 0 ? QString() : QString::fromUtf8(bounded.mid(equals + 1)));
    }
    return txt;
}

MdnsBrowser::MdnsBrowser(QString serviceType, DnsSdBrowserFactory factory)
    : m_serviceType(std::move(serviceType)), m_factory(std::move(factory))
{
}

MdnsBrowser::~MdnsBrowser() { stop(); }

void MdnsBrowser::start(DnsSdBrowser::Handler handler)
{
    if (m_browser || !m_factory)
        return;
    m_browser = m_factory();
    if (m_browser && !m_browser->start(m_serviceType, std::move(handler))) {
        appLogger().warning(QStringLiteral("DNS-SD browse could not start; UDP discovery goes on alone"));
        m_browser.reset();
    }
}

void MdnsBrowser::stop()
{
    if (!m_browser)
        return;
    m_browser->stop();
    m_browser.reset();
}

} // namespace quorvel
