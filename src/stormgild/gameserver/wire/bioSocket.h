// BIOSocket: a TCP connection read and written through an OpenSSL BIO chain;
// BIOSSLSocket: the same with TLS on top of the chain.
//
// The chain sits on the socket's own handle: a small BIO of ours moves the
// bytes with send/recv (never raising SIGPIPE) and, for TLS, an SSL BIO is
// pushed over it. One lock serialises every call into the chain, because an
// SSL object must not be read and written at the same time; waits for the
// handle happen outside the lock, so a reader waiting for data never holds
// up a writer.
//
// TLS: at least TLS 1.2; the server's chain is verified against the CA file
// of the settings or, when none is named, the system's trust store; the
// certificate must name the configured server (or, with no name configured,
// the dotted address), and the configured name goes out as SNI. A failed
// check is a failed connect with OpenSSL's reason in the text.
#pragma once

#include "stormgild/gameserver/wire/socket.h"

#include <functional>
#include <mutex>
#include <string>

struct bio_st;
struct ssl_ctx_st;

namespace Thaumarchs::GameServer
{
// Every error waiting in OpenSSL's error queue of this thread, as texts joined
// by ", "; the queue is empty afterwards.
std::string openSslErrorText();

class BIOSocket : public Socket
{
public:
   BIOSocket();
   // Takes over a connected stream socket and puts the chain on it at once.
   explicit BIOSocket(int handle);
   ~BIOSocket() override;

   // Throws "Connection Failed" when the connection cannot be made, "Server
   // connection timeout" when the connect timeout ran out first. Connects
   // and shakes hands in blocking fashion even on a non-blocking socket.
   void connect(const SocketAddress& address) override;
   // Also true when the chain holds bytes already (TLS records decrypted but
   // not yet read), which the handle alone does not show.
   bool isReadable(S32 waitMs = 0) override;
   // Throws "Could not get local name of socket: Invalid FD" before connect.
   SocketAddress getLocalAddress() override;

protected:
   // "Socket is null." before connect; "Socket send error: " + OpenSSL's
   // errors or "Socket read failed" when the chain fails.
   S32 sendSome(const void* bytes, S32 count, bool wait) override;
   S32 receiveSome(void* buffer, S32 count, bool wait) override;

   // Puts the plain chain on the connected handle.
   void attachChain();
   // Pushes bio over the chain (TLS), then runs the handshake, waiting for
   // the handle as it asks; false when it fails.
   bool pushAndHandshake(bio_st* bio);
   std::string mLastError;

private:
   // Calls call on the chain under the lock until it moves bytes (result
   // > 0) or fails (retry false); when the chain only has to wait for the
   // handle, waits outside the lock (logging retryWarning, if any) and calls
   // again, or with wait unset returns at once with retry true.
   long runChain(const std::function<long(bio_st*)>& call, bool wait, const char* retryWarning,
                 bool& retry);

   bio_st* mBio = nullptr;
   std::mutex mChainLock;
};

// Where a TLS connection looks for trust and whom it expects to meet.
struct TlsSettings
{
   // The server's configured host name: sent as SNI and checked against the
   // certificate. Empty: the certificate must name the dotted address.
   std::string serverName;
   // A PEM file of trusted CA certificates; empty: the system's trust store.
   std::string caFile;

   // For serverName, with the CA file of the setting "matchserver::cafile".
   static TlsSettings fromSettings(const std::string& serverName);
};

class BIOSSLSocket : public BIOSocket
{
public:
   explicit BIOSSLSocket(const TlsSettings& settings = TlsSettings());
   ~BIOSSLSocket() override;

   // Makes the TCP connection and the TLS handshake; any failure throws
   // "Could not connect to <address>, port <port>: <reasons>".
   void connect(const SocketAddress& address) override;

private:
   bio_st* makeSslBio(const SocketAddress& address);
   std::string describeFailure(const SocketAddress& address, const std::string& reasons);

   TlsSettings mSettings;
   ssl_ctx_st* mContext = nullptr;
};
} // namespace Thaumarchs::GameServer
