#include "stormgild/gameserver/wire/bioSocket.h"

#include "console/console.h"
#include "stormgild/utility/settingsManager.h"
#include "stormgild/utility/exception.h"

#include "stormgild/gameserver/wire/openSsl.h"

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

// OpenSSL, loaded at the first socket; a socket without it fails with why.
const OpenSsl& openSslOrFail()
{
   const OpenSsl* api = openSsl();
   if (!api)
      fail(openSslMissing());
   return *api;
}

// The chain's own BIOs run only once OpenSSL is loaded.
const OpenSsl& loadedOpenSsl()
{
   return *openSsl();
}

// --- the socket BIO: the bottom of every chain ---------------------------------
// It moves bytes on the socket's handle (kept in the BIO's data) with send and
// recv, so that a write to a closed peer fails with EPIPE instead of raising
// SIGPIPE. It never closes the handle: the Socket owns it.

int handleOf(BIO* bio)
{
   return int(reinterpret_cast<std::intptr_t>(loadedOpenSsl().BIO_get_data(bio)));
}

bool isRetryable(int error)
{
   return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// OpenSSL's ERR_raise: a system error on this thread's error queue.
void raiseSystemError(const OpenSsl& api, int error)
{
   api.ERR_new();
   api.ERR_set_debug(__FILE__, __LINE__, __func__);
   api.ERR_set_error(ERR_LIB_SYS, error, nullptr);
}

// OpenSSL's BIO_clear_retry_flags and BIO_set_retry_read/write.
void clearRetry(const OpenSsl& api, BIO* bio)
{
   api.BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
}

void setRetry(const OpenSsl& api, BIO* bio, int direction)
{
   api.BIO_set_flags(bio, direction | BIO_FLAGS_SHOULD_RETRY);
}

int socketBioWrite(BIO* bio, const char* data, int size)
{
   const OpenSsl& api = loadedOpenSsl();
   clearRetry(api, bio);
   ssize_t sent = ::send(handleOf(bio), data, size_t(size), MSG_NOSIGNAL);
   if (sent < 0 && isRetryable(errno))
      setRetry(api, bio, BIO_FLAGS_WRITE);
   else if (sent < 0)
      raiseSystemError(api, errno);
   return int(sent);
}

// A reset or abort by the peer reads as the end of the stream, like a close.
int socketBioRead(BIO* bio, char* data, int size)
{
   const OpenSsl& api = loadedOpenSsl();
   clearRetry(api, bio);
   ssize_t got = ::recv(handleOf(bio), data, size_t(size), 0);
   if (got >= 0)
      return int(got);
   if (isRetryable(errno))
      setRetry(api, bio, BIO_FLAGS_READ);
   else if (errno == ECONNRESET || errno == ECONNABORTED)
      return 0;
   else
      raiseSystemError(api, errno);
   return -1;
}

long socketBioCtrl(BIO*, int command, long, void*)
{
   return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int socketBioCreate(BIO* bio)
{
   loadedOpenSsl().BIO_set_init(bio, 1);
   return 1;
}

const BIO_METHOD* socketBioMethod()
{
   static BIO_METHOD* method = [] {
      const OpenSsl& api = loadedOpenSsl();
      BIO_METHOD* made =
          api.BIO_meth_new(api.BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "game socket");
      api.BIO_meth_set_write(made, socketBioWrite);
      api.BIO_meth_set_read(made, socketBioRead);
      api.BIO_meth_set_ctrl(made, socketBioCtrl);
      api.BIO_meth_set_create(made, socketBioCreate);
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
   const OpenSsl* api = openSsl();
   if (!api)
      return openSslMissing();
   while (unsigned long code = api->ERR_get_error())
   {
      char buffer[256];
      api->ERR_error_string_n(code, buffer, sizeof(buffer));
      if (!text.empty())
         text += ", ";
      text += buffer;
   }
   return text;
}

// --- BIOSocket -------------------------------------------------------------------

// OpenSSL is loaded by the first connect (or chain) that needs it.
BIOSocket::BIOSocket() = default;

BIOSocket::BIOSocket(int handle) : Socket(handle)
{
   attachChain();
}

// Freeing a TLS chain says goodbye to the peer; a peer already gone leaves
// errors that are nobody's business.
BIOSocket::~BIOSocket()
{
   if (const OpenSsl* api = openSslIfLoaded())
   {
      api->BIO_free_all(mBio);
      api->ERR_clear_error();
   }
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
   const OpenSsl& api = openSslOrFail();
   BIO* bio = api.BIO_new(socketBioMethod());
   if (!bio)
      fail("Socket creation failed.");
   api.BIO_set_data(bio, reinterpret_cast<void*>(std::intptr_t(getHandle())));
   std::lock_guard<std::mutex> hold(mChainLock);
   api.BIO_free_all(mBio);
   mBio = bio;
}

bool BIOSocket::pushAndHandshake(bio_st* bio)
{
   {
      std::lock_guard<std::mutex> hold(mChainLock);
      mBio = loadedOpenSsl().BIO_push(bio, mBio);
   }
   bool retry;
   return runChain(
              [](BIO* chain) {
                 return loadedOpenSsl().BIO_ctrl(chain, BIO_C_DO_STATE_MACHINE, 0, nullptr);
              },
              true, nullptr, retry) > 0;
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
         const OpenSsl& api = loadedOpenSsl();
         // TLS reads its own outcome off this thread's error queue: an error
         // left there by an earlier call (a closed peer's broken pipe) would
         // turn a write that only has to wait into a failure.
         api.ERR_clear_error();
         result = call(mBio);
         retry = api.BIO_test_flags(mBio, BIO_FLAGS_SHOULD_RETRY);
         wantWrite = api.BIO_test_flags(mBio, BIO_FLAGS_WRITE);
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
   long sent = runChain(
       [&](BIO* chain) { return long(loadedOpenSsl().BIO_write(chain, bytes, count)); }, wait,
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
   long got = runChain(
       [&](BIO* chain) { return long(loadedOpenSsl().BIO_read(chain, buffer, count)); }, wait,
       nullptr, retry);
   if (got > 0)
      return S32(got);
   if (retry)
      return 0;
   loadedOpenSsl().ERR_clear_error();
   fail(got == 0 ? "Connection Closed" : "Socket read failed");
}

bool BIOSocket::isReadable(S32 waitMs)
{
   {
      std::lock_guard<std::mutex> hold(mChainLock);
      if (!mBio)
         fail("Socket wait error");
      if (loadedOpenSsl().BIO_ctrl(mBio, BIO_CTRL_PENDING, 0, nullptr) > 0)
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
   if (const OpenSsl* api = openSslIfLoaded())
      api->SSL_CTX_free(mContext);
}

// The connect timeout holds for the TCP connect and the handshake together:
// a server that accepts and then says nothing fails the handshake with
// "Server connection timeout" among the reasons.
void BIOSSLSocket::connect(const SocketAddress& address)
{
   const OpenSsl& api = openSslOrFail();
   api.ERR_clear_error();
   std::unique_ptr<BIO, void (*)(BIO*)> sslBio(makeSslBio(address), api.BIO_free_all);
   S64 outer = armConnectDeadline();
   if (int error = connectHandle(address, true))
   {
      restoreDeadline(outer);
      fail(describeFailure(address, error == ETIMEDOUT ? "Server connection timeout"
                                                       : std::strerror(error)));
   }
   SSL* ssl = nullptr;
   api.BIO_ctrl(sslBio.get(), BIO_C_GET_SSL, 0, &ssl);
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
      api.ERR_clear_error();
   std::string reasons = timeout.empty() ? openSslErrorText() : timeout;
   long verified = api.SSL_get_verify_result(ssl);
   if (verified != X509_V_OK)
      reasons +=
          std::string(reasons.empty() ? "" : ", ") + api.X509_verify_cert_error_string(verified);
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
   const OpenSsl& api = loadedOpenSsl();
   api.SSL_CTX_free(mContext);
   mContext = api.SSL_CTX_new(api.TLS_client_method());
   if (!mContext)
      fail(mLastError = "Failed to create SSL context: " + openSslErrorText());
   api.SSL_CTX_ctrl(mContext, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
   api.SSL_CTX_set_options(mContext, SSL_OP_IGNORE_UNEXPECTED_EOF);
   api.SSL_CTX_set_verify(mContext, SSL_VERIFY_PEER, nullptr);
   bool trusted =
       mSettings.caFile.empty()
           ? api.SSL_CTX_set_default_verify_paths(mContext) == 1
           : api.SSL_CTX_load_verify_locations(mContext, mSettings.caFile.c_str(), nullptr) == 1;
   if (!trusted)
      fail(mLastError = "Failed to create SSL context: cannot load the CA file \"" +
                        mSettings.caFile + "\": " + openSslErrorText());
   BIO* bio = api.BIO_new_ssl(mContext, 1);
   if (!bio)
      fail(mLastError = "Socket creation failed: " + openSslErrorText());
   SSL* ssl = nullptr;
   api.BIO_ctrl(bio, BIO_C_GET_SSL, 0, &ssl);
   api.SSL_ctrl(ssl, SSL_CTRL_MODE, SSL_MODE_AUTO_RETRY, nullptr);
   const std::string& name = mSettings.serverName.empty() ? address.getHostText()
                                                          : mSettings.serverName;
   if (isIpLiteral(name))
      api.X509_VERIFY_PARAM_set1_ip_asc(api.SSL_get0_param(ssl), name.c_str());
   else
   {
      api.SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                   const_cast<char*>(name.c_str()));
      api.SSL_set1_host(ssl, name.c_str());
   }
   return bio;
}
} // namespace Thaumarchs::GameServer
