/*
 * Builds an EC key and a certificate signed with that same key, then hands both to Qt by way of
 * PEM text. The OpenSSL objects are held by unique_ptrs, so the early returns free them too.
 */
#include "receiver/receiver_certificate.h"

#include "receiver/openssl_helpers.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace quorvel::receiver {

namespace {

template <class T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

} // namespace

ReceiverIdentity makeSelfSignedIdentity(const QHostAddress &address)
{
    PkeyPtr key(EVP_EC_gen("P-256"));
    if (!key)
        return ReceiverIdentity{QSslCertificate(), QSslKey()};
    X509Ptr cert(X509_new());
    // Versions count from zero: 2 means X.509 v3, which the subject alternative name extension
    // needs.
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Four of the random bytes form a number up to 2^32 - 1; adding 1 keeps the serial from being
    // zero.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()),
                            (uint64_t(serial[0]) << 24 | serial[1] << 16 | serial[2] << 8 | serial[3]) + 1);
    // Starting an hour back lets a peer whose clock runs a little behind accept the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("quorvel-receiver"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    QByteArray san = "DNS:localhost,IP:127.0.0.1";
    // The IPv4 loopback is already listed, and the null, Any and AnyIPv4 addresses name no single
    // host that a client could match.
    if (!address.isNull() && address != QHostAddress::Any && address != QHostAddress::AnyIPv4 &&
        address != QHostAddress(QHostAddress::LocalHost))
        san += ",IP:" + address.toString().toLatin1();
    if (!addCertificateExtension(cert.get(), cert.get(), NID_subject_alt_name, san.constData()))
        return ReceiverIdentity{QSslCertificate(), QSslKey()};
    // Signing comes last because the signature covers the fields and the extension set above.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return ReceiverIdentity{QSslCertificate(), QSslKey()};

    ReceiverIdentity identity;
    identity.certificate = QSslCertificate(certificatePem(cert.get()), QSsl::Pem);
    identity.key = QSslKey(privateKeyPem(key.get()), QSsl::Ec, QSsl::Pem);
    return identity;
}

} // namespace quorvel::receiver
