/*
 * Makes a self-signed root in the constructor, then has issue() create a fresh key and a
 * certificate signed by that root on each call. The work is done on raw OpenSSL objects and passed
 * to Qt as PEM text. A failure during construction leaves no root certificate, which isValid()
 * reports and issue() answers with a null certificate and key.
 */
#include "receiver/test_authority.h"

#include "receiver/openssl_helpers.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace quorvel::receiver {

namespace {

// The caller owns the result and must still set the issuer, add extensions and sign, in that
// order, because the signature covers everything set before it.
X509 *newCertificate(EVP_PKEY *key, const char *commonName)
{
    X509 *cert = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    uint64_t serial = 0;
    RAND_bytes(reinterpret_cast<unsigned char *>(&serial), sizeof serial);
    // The shift keeps the number positive within eight bytes and the addition rules out zero:
    // random 0 gives 1, all bits set gives 2^62.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert), (serial >> 2) + 1);
    // Starting an hour back tolerates a peer whose clock is slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    return cert;
}

} // namespace

// Owns the root's key and certificate; both free functions accept null, so a half-built authority
// is released correctly.
struct TestAuthority::Keys {
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    ~Keys()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

TestAuthority::TestAuthority() : m_keys(std::make_unique<Keys>())
{
    m_keys->key = EVP_EC_gen("P-256");
    if (!m_keys->key)
        return;
    X509 *cert = newCertificate(m_keys->key, "Quorvel Test Authority");
    // Issuer equal to subject makes this the self-issued root.
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    if (!addCertificateExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE") ||
        !addCertificateExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        X509_sign(cert, m_keys->key, EVP_sha256()) <= 0) {
        X509_free(cert);
        return;
    }
    // Handed over only once signed, so a non-null cert is a finished one.
    m_keys->cert = cert;
    m_certificate = QSslCertificate(certificatePem(cert), QSsl::Pem);
}

// Defined here because unique_ptr needs the complete Keys type to delete it.
TestAuthority::~TestAuthority() = default;

bool TestAuthority::isValid() const { return m_keys->cert != nullptr && !m_certificate.isNull(); }

ReceiverIdentity TestAuthority::issue(const QHostAddress &address) const
{
    if (!isValid())
        return ReceiverIdentity{QSslCertificate(), QSslKey()};
    EVP_PKEY *key = EVP_EC_gen("P-256");
    if (!key)
        return ReceiverIdentity{QSslCertificate(), QSslKey()};
    X509 *cert = newCertificate(key, "localhost");
    X509_set_issuer_name(cert, X509_get_subject_name(m_keys->cert));
    QByteArray san = "DNS:localhost,IP:127.0.0.1";
    if (!address.isNull() && address != QHostAddress(QHostAddress::LocalHost) && address != QHostAddress::AnyIPv4)
        san += ",IP:" + address.toString().toLatin1();
    ReceiverIdentity identity;
    if (addCertificateExtension(cert, m_keys->cert, NID_subject_alt_name, san.constData()) &&
        addCertificateExtension(cert, m_keys->cert, NID_basic_constraints, "CA:FALSE") &&
        X509_sign(cert, m_keys->key, EVP_sha256()) > 0) {
        identity.certificate = QSslCertificate(certificatePem(cert), QSsl::Pem);
        identity.key = QSslKey(privateKeyPem(key), QSsl::Ec, QSsl::Pem);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return identity;
}

} // namespace quorvel::receiver
