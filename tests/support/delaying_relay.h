#pragma once
// A slow link in user space, for kernels without netem: a TCP relay that
// listens on one address and forwards every connection to another, holding
// each chunk of bytes for a delay in each direction before passing it on.
//
//   delay   every chunk waits this long, in both directions;
//   jitter  plus a random 0..jitter, never overtaking an earlier chunk (TCP
//           keeps order, so a late segment holds back what follows);
//   loss    the share of chunks held back a further retransmission time,
//           as a lost segment is until the sender's retransmit gets through.
//
// The relay runs on a thread of its own. Its sockets belong to the network
// namespace the constructing thread was in (the thread enters that namespace
// first), so a relay made "in rx" listens and connects inside rx.

#include <QHostAddress>
#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace quorvel::test {

struct LinkShape {
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds jitter{0};
    double loss = 0;
    std::chrono::milliseconds retransmission{200};
};

class DelayingRelay
{
public:
    using Clock = std::chrono::steady_clock;

    // Listens on listenAddress:listenPort and forwards to target:targetPort.
    // ok() is false (with errorString()) when it cannot listen.
    DelayingRelay(const QHostAddress &listenAddress, quint16 listenPort, const QHostAddress &target,
                  quint16 targetPort, LinkShape shape)
        : m_target(socketAddress(target, targetPort)), m_shape(shape)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in address = socketAddress(listenAddress, listenPort);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 16) != 0) {
            m_error = QStringLiteral("cannot listen on %1:%2: %3")
                          .arg(listenAddress.toString())
                          .arg(listenPort)
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        const int netns = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        m_thread = std::thread([this, netns] {
            if (netns >= 0) {
                ::setns(netns, CLONE_NEWNET);
                ::close(netns);
            }
            run();
        });
    }

    ~DelayingRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    DelayingRelay(const DelayingRelay &) = delete;
    DelayingRelay &operator=(const DelayingRelay &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    int connectionsRelayed() const { return m_connections.load(); }

private:
    struct Chunk {
        Clock::time_point due;
        std::vector<char> bytes;
        size_t sent = 0;
    };
    // One direction of a connection.
    struct Direction {
        int from = -1;
        int to = -1;
        std::deque<Chunk> queue;
        Clock::time_point lastDue{};
        bool readEnded = false;
        bool writeShut = false;
    };
    struct Connection {
        Direction up;   // client to target
        Direction down; // target to client
        bool finished() const { return up.writeShut && down.writeShut; }
    };

    static sockaddr_in socketAddress(const QHostAddress &host, quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(host.toIPv4Address());
        return address;
    }

    Clock::time_point dueTime(Direction &direction)
    {
        auto wait = m_shape.delay;
        if (m_shape.jitter.count() > 0)
            wait += std::chrono::milliseconds(std::uniform_int_distribution<long>(0, m_shape.jitter.count())(m_random));
        if (m_shape.loss > 0 && std::uniform_real_distribution<double>(0, 1)(m_random) < m_shape.loss)
            wait += m_shape.retransmission;
        direction.lastDue = std::max(direction.lastDue, Clock::now() + wait);
        return direction.lastDue;
    }

    void accept()
    {
        for (;;) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0)
                return;
            const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (upstream < 0
                || ::connect(upstream, reinterpret_cast<const sockaddr *>(&m_target), sizeof m_target) != 0) {
                ::close(client);
                if (upstream >= 0)
                    ::close(upstream);
                continue;
            }
            ::fcntl(upstream, F_SETFL, ::fcntl(upstream, F_GETFL) | O_NONBLOCK);
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            auto connection = std::make_unique<Connection>();
            connection->up.from = client;
            connection->up.to = upstream;
            connection->down.from = upstream;
            connection->down.to = client;
            m_open.push_back(std::move(connection));
            ++m_connections;
        }
    }

    void readFrom(Direction &direction)
    {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(direction.from, buffer, sizeof buffer);
            if (n > 0) {
                direction.queue.push_back({dueTime(direction), std::vector<char>(buffer, buffer + n)});
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                direction.readEnded = true;
            return;
        }
    }

    void writeDue(Direction &direction, Clock::time_point now)
    {
        while (!direction.queue.empty() && direction.queue.front().due <= now) {
            Chunk &chunk = direction.queue.front();
            const ssize_t n = ::send(direction.to, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent,
                                     MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return;
                direction.queue.clear(); // the other end is gone
                direction.readEnded = true;
                break;
            }
            chunk.sent += size_t(n);
            if (chunk.sent < chunk.bytes.size())
                return;
            direction.queue.pop_front();
        }
        if (direction.readEnded && direction.queue.empty() && !direction.writeShut) {
            ::shutdown(direction.to, SHUT_WR);
            direction.writeShut = true;
        }
    }

    void run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const auto &connection : m_open) {
                // A socket that has ended would wake poll at once for ever.
                for (const Direction *direction : {&connection->up, &connection->down}) {
                    if (!direction->readEnded)
                        fds.push_back({direction->from, POLLIN, 0});
                }
            }
            // Wake for the next due chunk, and at least every 20 ms to see
            // m_stop and to retry a write the other end had no room for.
            auto timeout = std::chrono::milliseconds(20);
            const auto now = Clock::now();
            for (const auto &connection : m_open) {
                for (const Direction *direction : {&connection->up, &connection->down}) {
                    if (!direction->queue.empty())
                        timeout = std::min(timeout, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::max(direction->queue.front().due - now, Clock::duration(0))));
                }
            }
            ::poll(fds.data(), fds.size(), int(timeout.count()));
            if (fds[0].revents & POLLIN)
                accept();
            const auto later = Clock::now();
            for (auto &connection : m_open) {
                for (Direction *direction : {&connection->up, &connection->down}) {
                    if (!direction->readEnded)
                        readFrom(*direction);
                    writeDue(*direction, later);
                }
            }
            std::erase_if(m_open, [](const std::unique_ptr<Connection> &connection) {
                if (!connection->finished())
                    return false;
                ::close(connection->up.from);
                ::close(connection->down.from);
                return true;
            });
        }
        for (const auto &connection : m_open) {
            ::close(connection->up.from);
            ::close(connection->down.from);
        }
        m_open.clear();
    }

    const sockaddr_in m_target;
    const LinkShape m_shape;
    int m_listener = -1;
    QString m_error;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::vector<std::unique_ptr<Connection>> m_open;
    std::mt19937 m_random{47};
    std::thread m_thread;
};

} // namespace quorvel::test
