// The telnet console: a remote console over TCP. Clients that give the
// console password (full access) send script lines, which the main loop
// evaluates; clients that give the listen password only read. Both see every
// console line.
//
// It and the script debugger (telnetDebugger.h) hand out script access for
// a clear-text password, so both listen on 127.0.0.1 alone, open no listener
// without a password, compare passwords in a time that does not depend on
// the text, and cap every buffer a client fills. A telnet client that gives
// three wrong passwords is closed.
//
// Created by the library start-up and destroyed by its shutdown; the main
// loop runs `process` once per pass. Main thread only.
#pragma once

#include "platform/types.h"

namespace Telnet
{
constexpr U32 PasswordLength = 32;
typedef char Password[PasswordLength + 1];

// Copies at most PasswordLength characters of text into a zeroed password.
void copyPassword(Password& dest, const char* text);
// Whether the first `length` bytes of candidate are the password. Every
// call looks at every byte of the password, whatever matches; an empty
// password matches nothing.
bool passwordMatches(const Password& password, const char* candidate, U32 length);
// A listening, non-blocking socket on 127.0.0.1:port (backlog 4), or
// Net::InvalidSocket (with an error message) when that fails.
U32 openLoopbackListener(U16 port, const char* service);
// A port argument: its number, or -2 for a text outside -1..65535.
S32 parsePort(const char* text);
// Sends the whole text; false when the socket failed.
bool sendText(U32 socket, const char* text);
// Posts the script text to the main loop, which evaluates it (cut to what
// a console event carries).
void postScript(const char* text);
} // namespace Telnet

class TelnetConsole
{
public:
   enum ClientState : U32
   {
      PasswordWait = 1,
      FullAccess = 4,
      ListenOnly = 5,
   };
   // The longest line a client may type, its end included.
   static constexpr U32 LineBufferSize = 512;
   static constexpr U32 MaxClients = 16;
   static constexpr U32 MaxPasswordTries = 3;

   static void create();
   static void destroy();

   TelnetConsole();
   ~TelnetConsole();
   TelnetConsole(const TelnetConsole&) = delete;
   TelnetConsole& operator=(const TelnetConsole&) = delete;

   // The script function telnetSetParameters: the same port changes nothing
   // (the passwords and echo flag neither); another one closes the listener,
   // and for a port other than 0 and -1 opens a new one when a password is
   // set.
   void setParameters(S32 port, const char* consolePassword, const char* listenPassword,
                      bool remoteEcho);
   // The per-frame step: accepts clients and reads what they typed.
   void process();

   U32 getListenSocket() const { return mListenSocket; }
   U32 getClientCount() const { return U32(mClientCount); }

private:
   struct Client
   {
      U32 socket;
      U32 state;
      U32 wrongPasswords;
      U32 length;
      char buffer[LineBufferSize];
      Client* next;
   };

   static void consume(U32 level, const char* line);
   void closeListener();
   void acceptClients();
   // False when the client is to be closed.
   bool receive(Client& client);
   bool handleLine(Client& client, const char* line);
   bool checkPassword(Client& client, const char* line);
   void closeClient(Client* client);
   void sweepClosed();

   U32 mListenSocket;
   S32 mListenPort = -1;
   bool mRemoteEcho = false;
   Telnet::Password mConsolePassword = {};
   Telnet::Password mListenPassword = {};
   Client* mClients = nullptr;
   S32 mClientCount = 0;
};

extern TelnetConsole* TelConsole;
