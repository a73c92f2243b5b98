#pragma once
// A certificate authority made at start (EC P-256, two days) for the cloud
// double and the tunnel endpoint: the sender's test configuration trusts its
// certificate, so those connections are verified like real ones.

#include "receiver/receiver_certificate.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>

#include <memory>

namespace quorvel::receiver {

class TestAuthority
{
public:
    TestAuthority();
    ~TestAuthority();
    TestAuthority(const TestAuthority &) = delete;
    TestAuthority &operator=(const TestAuthority &) = delete;

    bool isValid() const;
    QSslCertificate certificate() const { return m_certificate; }
    // A server certificate for "localhost", 127.0.0.1 and the address.
    ReceiverIdentity issue(const QHostAddress &address) const;

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
    QSslCertificate m_certificate;
};

} // namespace quorvel::receiver
