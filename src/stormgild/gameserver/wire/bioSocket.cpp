#include "stormgild/gameserver/wire/bioSocket.h"

#include "console/console.h"
#include "stormgild/utility/settingsManager.h"
#include "stormgild/utility/exception.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/socket.h>

namespace Thaumarchs::GameServer
{
namespace
{
[[noreturn]] void fail(const std::string& text)
{
   throw SocketException(text);
}

// --- the socket BIO: the bottom of every chain ---------------------------------
// It moves bytes on the socket's handle (kept in the BIO's data) with send and
// recv, so that a write to a closed peer fails with EPIPE instead of raising
// SIGPIPE. It never closes the handle: the Socket owns it.

int handleOf(BIO* bio)
{
   return int(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

bool isRetryable(int error)
{
   return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

int socketBioWrite(BIO* bio, const char* data, int size)
{
   BIO_clear_retry_flags(bio);
   ssize_t sent = ::send(handleOf(bio), data, size_t(size), MSG_NOSIGNAL);
   if (sent < 0 && isRetryable(errno))
      BIO_set_retry_write(bio);
   else if (sent < 0)
      ERR_raise(ERR_LIB_SYS, errno);
   return int(sent);
}

// A reset or abort by the peer reads as the end of the stream, like a close.
int socketBioRead(BIO* bio, char* data, int size)
{
   BIO_clear_retry_flags(bio);
   ssize_t got = ::recv(handleOf(bio), data, size_t(size), 0);
   if (got >= 0)
      return int(got);
   if (isRetryable(errno))
      BIO_set_retry_read(bio);
   else if (errno == ECONNRESET || errno == ECONNABORTED)
      return 0;
   else
      ERR_raise(ERR_LIB_SYS, errno);
   return -1;
}

long socketBioCtrl(BIO*, int command, long, void*)
{
   return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int socketBioCreate(BIO* bio)
{
   BIO_set_init(bio, 1);
   return 1;
}

const BIO_METHOD* socketBioMethod()
{
   static BIO_METHOD* method = [] {
      BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "game socket");
      BIO_meth_set_write(made, socketBioWrite);
      BIO_meth_set_read(made, socketBioRead);
      BIO_meth_set_ctrl(made, socketBioCtrl);
      BIO_meth_set_create(made, socketBioCreate);
      return made;
   }();
   return method;
}

bool isIpLiteral(const std::string& host)
{
   in_addr ignored{};
   return inet_pton(AF_INET, host.c_str(), &ignored) == 1;
}
} // namespace

std::string openSslErrorText()
{
   std::string text;
   while (unsigned long code = ERR_get_error())
   {
      char buffer[256];
      ERR_error_string_n(code, buffer, sizeof(buffer));
      if (!text.empty())
         text += ", ";
      text += buffer;
   }
   return text;
}

// --- BIOSocket -------------------------------------------------------------------

BIOSocket::BIOSocket()
{
   OPENSSL_init_ssl(0, nullptr);
}

BIOSocket::BIOSocket(int handle) : Socket(handle)
{
   OPENSSL_init_ssl(0, nullptr);
   attachChain();
}

// Freeing a TLS chain says goodbye to the peer; a peer already gone leaves
// errors that are nobody's business.
BIOSocket::~BIOSocket()
{
   BIO_free_all(mBio);
   ERR_clear_error();
}

void BIOSocket::connect(const SocketAddress& address)
{
   S64 outer = armConnectDeadline();
   int error = connectHandle(address, true);
   restoreDeadline(outer);
   if (error)
   {
      mLastError = error == ETIMEDOUT ? "Server connection timeout" : "Connection Failed";
      fail(mLastError);
   }
   attachChain();
}

void BIOSocket::attachChain()
{
   BIO* bio = BIO_new(socketBioMethod());
   if (!bio)
      fail("Socket creation failed.");
   BIO_set_data(bio, reinterpret_cast<void*>(std::intptr_t(getHandle())));
   std::lock_guard<std::mutex> hold(mChainLock);
   BIO_free_all(mBio);
   mBio = bio;
}

bool BIOSocket::pushAndHandshake(bio_st* bio)
{
   {
      std::lock_guard<std::mutex> hold(mChainLock);
      mBio = BIO_push(bio, mBio);
   }
   bool retry;
   return runChain([](BIO* chain) { return long(BIO_do_handshake(chain)); }, true, nullptr,
                   retry) > 0;
}

long BIOSocket::runChain(const std::function<long(bio_st*)>& call, bool wait,
                         const char* retryWarning, bool& retry)
{
   for (;;)
   {
      long result;
      bool wantWrite;
      {
         std::lock_guard<std::mutex> hold(mChainLock);
         if (!mBio)
            fail("Socket is null.");
         // TLS reads its own outcome off this thread's error queue: an error
         // left there by an earlier call (a closed peer's broken pipe) would
         // turn a write that only has to wait into a failure.
         ERR_clear_error();
         result = call(mBio);
         retry = BIO_should_retry(mBio);
         wantWrite = BIO_should_write(mBio);
      }
      if (result > 0 || !retry || !wait)
         return result;
      if (retryWarning)
         Con::warnf("%s", retryWarning);
      waitReady(wantWrite);
   }
}

S32 BIOSocket::sendSome(const void* bytes, S32 count, bool wait)
{
   bool retry;
   long sent = runChain([&](BIO* chain) { return long(BIO_write(chain, bytes, count)); }, wait,
                        "Retrying write on BIO", retry);
   if (sent > 0)
      return S32(sent);
   if (retry)
      return 0;
   mLastError = "Socket send error: " + openSslErrorText();
   fail(mLastError);
}

S32 BIOSocket::receiveSome(void* buffer, S32 count, bool wait)
{
   bool retry;
   long got = runChain([&](BIO* chain) { return long(BIO_read(chain, buffer, count)); }, wait,
                       nullptr, retry);
   if (got > 0)
      return S32(got);
   if (retry)
      return 0;
   ERR_clear_error();
   fail(got == 0 ? "Connection Closed" : "Socket read failed");
}

bool BIOSocket::isReadable(S32 waitMs)
{
   {
      std::lock_guard<std::mutex> hold(mChainLock);
      if (!mBio)
         fail("Socket wait error");
      if (BIO_pending(mBio) > 0)
         return true;
   }
   return Socket::isReadable(waitMs);
}

SocketAddress BIOSocket::getLocalAddress()
{
   if (!mBio)
      fail("Could not get local name of socket: Invalid FD");
   try
   {
      return Socket::getLocalAddress();
   }
   catch (const SocketException&)
   {
      fail("Could not get local name of socket: " + std::to_string(errno));
   }
}

// --- BIOSSLSocket ------------------------------------------------------------------

TlsSettings TlsSettings::fromSettings(const std::string& serverName)
{
   return TlsSettings{serverName, SettingsManager::getInstance()->get("matchserver::cafile")};
}

BIOSSLSocket::BIOSSLSocket(const TlsSettings& settings) : mSettings(settings) {}

BIOSSLSocket::~BIOSSLSocket()
{
   SSL_CTX_free(mContext);
}

// The connect timeout holds for the TCP connect and the handshake together:
// a server that accepts and then says nothing fails the handshake with
// "Server connection timeout" among the reasons.
void BIOSSLSocket::connect(const SocketAddress& address)
{
   ERR_clear_error();
   std::unique_ptr<BIO, void (*)(BIO*)> sslBio(makeSslBio(address), BIO_free_all);
   S64 outer = armConnectDeadline();
   if (int error = connectHandle(address, true))
   {
      restoreDeadline(outer);
      fail(describeFailure(address, error == ETIMEDOUT ? "Server connection timeout"
                                                       : std::strerror(error)));
   }
   SSL* ssl = nullptr;
   BIO_get_ssl(sslBio.get(), &ssl);
   attachChain();
   bool shaken = false;
   std::string timeout;
   try
   {
      shaken = pushAndHandshake(sslBio.release());
   }
   catch (const SocketException& error)
   {
      timeout = error.what();
   }
   restoreDeadline(outer);
   if (shaken)
      return;
   if (!timeout.empty())
      ERR_clear_error();
   std::string reasons = timeout.empty() ? openSslErrorText() : timeout;
   long verified = SSL_get_verify_result(ssl);
   if (verified != X509_V_OK)
      reasons += std::string(reasons.empty() ? "" : ", ") + X509_verify_cert_error_string(verified);
   fail(describeFailure(address, reasons));
}

std::string BIOSSLSocket::describeFailure(const SocketAddress& address,
                                          const std::string& reasons)
{
   mLastError = "Could not connect to " + address.getHostText() + ", port " +
                std::to_string(address.port) + ": " + reasons;
   return mLastError;
}

// A context that insists on TLS 1.2 or later and on a trusted chain, and an
// SSL BIO (client side) that expects the configured server.
bio_st* BIOSSLSocket::makeSslBio(const SocketAddress& address)
{
   SSL_CTX_free(mContext);
   mContext = SSL_CTX_new(TLS_client_method());
   if (!mContext)
      fail(mLastError = "Failed to create SSL context: " + openSslErrorText());
   SSL_CTX_set_min_proto_version(mContext, TLS1_2_VERSION);
   SSL_CTX_set_options(mContext, SSL_OP_IGNORE_UNEXPECTED_EOF);
   SSL_CTX_set_verify(mContext, SSL_VERIFY_PEER, nullptr);
   bool trusted = mSettings.caFile.empty()
                     ? SSL_CTX_set_default_verify_paths(mContext) == 1
                     : SSL_CTX_load_verify_locations(mContext, mSettings.caFile.c_str(), nullptr) == 1;
   if (!trusted)
      fail(mLastError = "Failed to create SSL context: cannot load the CA file \"" +
                        mSettings.caFile + "\": " + openSslErrorText());
   BIO* bio = BIO_new_ssl(mContext, 1);
   if (!bio)
      fail(mLastError = "Socket creation failed: " + openSslErrorText());
   SSL* ssl = nullptr;
   BIO_get_ssl(bio, &ssl);
   SSL_set_mode(ssl, SSL_MODE_AUTO_RETRY);
   const std::string& name = mSettings.serverName.empty() ? address.getHostText()
                                                          : mSettings.serverName;
   if (isIpLiteral(name))
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str());
   else
   {
      SSL_set_tlsext_host_name(ssl, name.c_str());
      SSL_set1_host(ssl, name.c_str());
   }
   return bio;
}
} // namespace Thaumarchs::GameServer
