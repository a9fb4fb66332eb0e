// OpenSSL's entry points, bound at the first connection, digest or patch
// check instead of at start-up: loading libssl and libcrypto with the
// client (4,000 symbols looked up, 150 pages touched) is a fifth of the
// dynamic loader's work before main, and nothing before the title screen
// uses them. libssl is loaded by its name for the major version the client
// was built against, with the libcrypto it needs.
//
// When it cannot be loaded, openSsl() is null and the feature that asked
// fails with the reason (openSslMissing()), which the first failure also
// writes to the console. Any thread.
#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <string>

namespace Thaumarchs::GameServer
{
// Every entry point the client calls; OpenSSL's macros (BIO_get_ssl,
// SSL_set_mode, ERR_raise, ...) are written out through these.
#define THAUM_OPENSSL_ENTRIES(X)                                                                   \
   X(BIO_clear_flags)                                                                              \
   X(BIO_ctrl)                                                                                     \
   X(BIO_free)                                                                                     \
   X(BIO_free_all)                                                                                 \
   X(BIO_get_data)                                                                                 \
   X(BIO_get_new_index)                                                                            \
   X(BIO_meth_new)                                                                                 \
   X(BIO_meth_set_create)                                                                          \
   X(BIO_meth_set_ctrl)                                                                            \
   X(BIO_meth_set_read)                                                                            \
   X(BIO_meth_set_write)                                                                           \
   X(BIO_new)                                                                                      \
   X(BIO_new_file)                                                                                 \
   X(BIO_new_ssl)                                                                                  \
   X(BIO_push)                                                                                     \
   X(BIO_read)                                                                                     \
   X(BIO_set_data)                                                                                 \
   X(BIO_set_flags)                                                                                \
   X(BIO_set_init)                                                                                 \
   X(BIO_test_flags)                                                                               \
   X(BIO_write)                                                                                    \
   X(ERR_clear_error)                                                                              \
   X(ERR_error_string_n)                                                                           \
   X(ERR_get_error)                                                                                \
   X(ERR_new)                                                                                      \
   X(ERR_set_debug)                                                                                \
   X(ERR_set_error)                                                                                \
   X(EVP_Digest)                                                                                   \
   X(EVP_DigestFinal_ex)                                                                           \
   X(EVP_DigestInit_ex)                                                                            \
   X(EVP_DigestUpdate)                                                                             \
   X(EVP_DigestVerifyFinal)                                                                        \
   X(EVP_DigestVerifyInit)                                                                         \
   X(EVP_DigestVerifyUpdate)                                                                       \
   X(EVP_MD_CTX_free)                                                                              \
   X(EVP_MD_CTX_new)                                                                               \
   X(EVP_PKEY_free)                                                                                \
   X(EVP_get_digestbyname)                                                                         \
   X(EVP_sha256)                                                                                   \
   X(OPENSSL_init_ssl)                                                                             \
   X(PEM_read_bio_PUBKEY)                                                                          \
   X(SSL_CTX_ctrl)                                                                                 \
   X(SSL_CTX_free)                                                                                 \
   X(SSL_CTX_load_verify_locations)                                                                \
   X(SSL_CTX_new)                                                                                  \
   X(SSL_CTX_set_default_verify_paths)                                                             \
   X(SSL_CTX_set_options)                                                                          \
   X(SSL_CTX_set_verify)                                                                           \
   X(SSL_ctrl)                                                                                     \
   X(SSL_get0_param)                                                                               \
   X(SSL_get_verify_result)                                                                        \
   X(SSL_set1_host)                                                                                \
   X(TLS_client_method)                                                                            \
   X(X509_VERIFY_PARAM_set1_ip_asc)                                                                \
   X(X509_verify_cert_error_string)

struct OpenSsl
{
#define THAUM_OPENSSL_ENTRY(name) decltype(&::name) name = nullptr;
   THAUM_OPENSSL_ENTRIES(THAUM_OPENSSL_ENTRY)
#undef THAUM_OPENSSL_ENTRY
};

// The entry points; null when OpenSSL cannot be loaded. The first call loads
// (and initialises OpenSSL's TLS part).
const OpenSsl* openSsl();

// The entry points when an earlier call loaded them; null otherwise, without
// loading (for clean-up that has nothing to do where OpenSSL never ran).
const OpenSsl* openSslIfLoaded();

// Why openSsl() is null, as "OpenSSL is not available: <reason>"; empty
// while it is not.
const std::string& openSslMissing();
} // namespace Thaumarchs::GameServer
