#pragma once
// Makes the process trust the receiver's test authority, as the sender's test
// configuration does: every verified TLS connection (HTTPS, tunnel sockets)
// accepts certificates it issued.

#include "receiver/test_authority.h"

#include <QSslConfiguration>

namespace quorvel::test {

inline receiver::TestAuthority &trustedTestAuthority()
{
    static auto *authority = [] {
        auto *made = new receiver::TestAuthority();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificate(made->certificate());
        QSslConfiguration::setDefaultConfiguration(config);
        return made;
    }();
    return *authority;
}

} // namespace quorvel::test
