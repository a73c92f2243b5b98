#pragma once
// Small OpenSSL helpers shared by the receiver's certificate makers.

#include <QByteArray>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace quorvel::receiver {

// The PEM text that the writer puts into a memory BIO.
template <class Write> QByteArray pemText(Write write)
{
    BIO *bio = BIO_new(BIO_s_mem());
    if (!bio)
        return {};
    write(bio);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray out(data, static_cast<qsizetype>(size));
    BIO_free_all(bio);
    return out;
}

inline QByteArray certificatePem(X509 *cert)
{
    return pemText([cert](BIO *bio) { PEM_write_bio_X509(bio, cert); });
}

inline QByteArray privateKeyPem(EVP_PKEY *key)
{
    return pemText([key](BIO *bio) {
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

// Adds an X.509 v3 extension given in OpenSSL's configuration syntax.
inline bool addCertificateExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

} // namespace quorvel::receiver
