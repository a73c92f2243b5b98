#pragma once
// A self-signed certificate made when the receiver starts (EC P-256, valid
// for two days), for "localhost" and the address it listens on.

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>

namespace quorvel::receiver {

struct ReceiverIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

// Empty certificate and key when OpenSSL fails.
ReceiverIdentity makeSelfSignedIdentity(const QHostAddress &address);

} // namespace quorvel::receiver
