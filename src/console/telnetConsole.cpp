/*
 * Lets a client on the local machine read the console and type script into it over a plain text
 * socket, once it has given a password. The main loop's process call takes in new clients, reads
 * from each one and then frees those marked closed; console lines go the other way, through
 * consume, as they are printed. A client's state decides both directions, and state 0 means closed
 * but not yet freed, so that walks of the client list stay valid. The Telnet functions at the top
 * hold no state of their own.
 */
#include "console/telnetConsole.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"

#include <cstdlib>
#include <cstring>

TelnetConsole* TelConsole = nullptr;

// --- shared by the telnet console and the debugger -------------------------------------

void Telnet::copyPassword(Password& dest, const char* text)
{
   // dest is a reference to the whole array, so sizeof covers all of it. The zeroes behind the
   // text matter: passwordMatches compares the full buffer, terminator included.
   std::memset(dest, 0, sizeof(dest));
   if (text)
      std::memcpy(dest, text, strnlen(text, PasswordLength));
}

bool Telnet::passwordMatches(const Password& password, const char* candidate, U32 length)
{
   // The candidate is laid into a zeroed password-sized buffer; a longer one
   // differs already. Every byte of both is compared, the differences or-ed.
   Password given = {};
   U32 difference = length > PasswordLength ? 1 : 0;
   for (U32 i = 0; i < length && i < PasswordLength; i++)
      given[i] = candidate[i];
   // There is no early exit, so the time taken does not tell how many leading characters were
   // right.
   for (U32 i = 0; i <= PasswordLength; i++)
      difference |= U8(password[i]) ^ U8(given[i]);
   // An unset password matches nothing, not even an empty candidate.
   return difference == 0 && password[0] != 0;
}

U32 Telnet::openLoopbackListener(U16 port, const char* service)
{
   U32 socket = Net::openSocket();
   if (socket == Net::InvalidSocket)
      return socket;
   // The listener must not block: acceptClients calls accept until it fails, and a blocking socket
   // would hold up the main loop there.
   if (Net::bindToLoopback(socket, port) != Net::NoError ||
       Net::listen(socket, 4) != Net::NoError || Net::setBlocking(socket, false) != Net::NoError)
   {
      Con::errorf("%s: unable to listen on port %d.", service, S32(port));
      Net::closeSocket(socket);
      return Net::InvalidSocket;
   }
   return socket;
}

S32 Telnet::parsePort(const char* text)
{
   char* end = nullptr;
   const long value = std::strtol(text, &end, 10);
   // -1 and 0 pass through, as both turn the listener off. "70000" gives -2, which setParameters
   // reports as no such port; text without a number gives 0.
   return value < -1 || value > 65535 ? -2 : S32(value);
}

bool Telnet::sendText(U32 socket, const char* text)
{
   return Net::send(socket, reinterpret_cast<const U8*>(text), U32(std::strlen(text))) ==
          Net::NoError;
}

void Telnet::postScript(const char* text)
{
   // Without a game there is nothing to take the event, and the text is dropped.
   if (!Game)
      return;
   ConsoleEvent event;
   event.setText(text);
   Game->postEvent(event);
}

// --- the telnet console ----------------------------------------------------------------

void TelnetConsole::create()
{
   if (!TelConsole)
      TelConsole = new TelnetConsole;
}

void TelnetConsole::destroy()
{
   delete TelConsole;
   TelConsole = nullptr;
}

TelnetConsole::TelnetConsole() : mListenSocket(Net::InvalidSocket)
{
   Con::addConsumer(consume);
}

TelnetConsole::~TelnetConsole()
{
   // Comes first, so that no line printed during the teardown is sent to clients being freed.
   Con::removeConsumer(consume);
   closeListener();
   while (mClients)
      closeClient(mClients);
}

void TelnetConsole::closeListener()
{
   if (mListenSocket != Net::InvalidSocket)
      Net::closeSocket(mListenSocket);
   mListenSocket = Net::InvalidSocket;
}

void TelnetConsole::setParameters(S32 port, const char* consolePassword, const char* listenPassword,
                                  bool remoteEcho)
{
   // A call with the current port changes nothing, passwords and echo included. The port is stored
   // before the checks below, so this holds for a refused port as well.
   if (port == mListenPort)
      return;
   // Only the listener is closed; clients already connected stay, and those still at the prompt
   // are checked against the new passwords.
   closeListener();
   mListenPort = port;
   Telnet::copyPassword(mConsolePassword, consolePassword);
   Telnet::copyPassword(mListenPassword, listenPassword);
   mRemoteEcho = remoteEcho;
   if (port == 0 || port == -1)
      return;
   if (port < 0)
      return Con::errorf("telnetSetParameters: no such port.");
   if (!mConsolePassword[0] && !mListenPassword[0])
      return Con::warnf("telnetSetParameters: no password given, so the telnet console does not "
                        "listen.");
   mListenSocket = Telnet::openLoopbackListener(U16(port), "telnetSetParameters");
}

// Every console line goes to the clients that are in. Lines printed on
// other threads are left out: the clients belong to the main thread.
void TelnetConsole::consume(U32, const char* line)
{
   // The constructor registers consume before create has stored the pointer, so a line may arrive
   // while TelConsole is still null.
   if (!TelConsole || !Con::isMainThread())
      return;
   for (Client* client = TelConsole->mClients; client; client = client->next)
   {
      if (client->state != FullAccess && client->state != ListenOnly)
         continue;
      // The client is only marked, since freeing it here would leave the loop reading next from
      // freed memory.
      if (!Telnet::sendText(client->socket, line) || !Telnet::sendText(client->socket, "\r\n"))
         client->state = 0; // closed by the next step
   }
}

void TelnetConsole::process()
{
   acceptClients();
   // Clients already marked by consume are not read again. receive only reports failure, and the
   // freeing waits for sweepClosed after the walk.
   for (Client* client = mClients; client; client = client->next)
      if (client->state != 0 && !receive(*client))
         client->state = 0;
   sweepClosed();
}

void TelnetConsole::acceptClients()
{
   if (mListenSocket == Net::InvalidSocket)
      return;
   U32 socket;
   while ((socket = Net::accept(mListenSocket, nullptr)) != Net::InvalidSocket)
   {
      // A client's socket must not block either, or receive would wait for a silent client. Turned
      // away clients are closed and the loop goes on, so that they do not stay queued.
      if (mClientCount >= S32(MaxClients) || Net::setBlocking(socket, false) != Net::NoError)
      {
         Net::closeSocket(socket);
         continue;
      }
      Client* client = new Client{socket, PasswordWait, 0, 0, {}, mClients};
      mClients = client;
      mClientCount++;
      Telnet::sendText(socket, "Enter Password:");
   }
}

// Reads what has arrived and handles each whole line: a CR or LF ends a
// line, NUL bytes and other control bytes are dropped. A line that fills the
// buffer without its end, an error or the peer's close end the client.
bool TelnetConsole::receive(Client& client)
{
   U8 chunk[256];
   // A client that keeps sending is read on in the next step: the main loop
   // goes on.
   for (U32 reads = 0; reads < 16; reads++)
   {
      U32 got = 0;
      Net::Error error = Net::recv(client.socket, chunk, sizeof(chunk), &got);
      if (error == Net::WouldBlock)
         return true;
      if (error != Net::NoError || got == 0)
         return false;
      for (U32 i = 0; i < got; i++)
      {
         const char c = char(chunk[i]);
         if (c == '\r' || c == '\n')
         {
            // Empty lines are ignored. That makes CR LF end one line, not two: the LF finds length
            // 0. An empty line at the prompt is therefore no wrong password.
            if (client.length == 0)
               continue;
            client.buffer[client.length] = 0;
            client.length = 0;
            if (!handleLine(client, client.buffer))
               return false;
            continue;
         }
         // Compared unsigned, so that bytes from 128 up are kept where char is signed.
         if (U8(c) < 32)
            continue;
         // Keeps one place for the terminator: a line holds at most LineBufferSize - 1 characters.
         if (client.length + 1 >= LineBufferSize)
            return false;
         client.buffer[client.length++] = c;
      }
   }
   return true;
}

bool TelnetConsole::handleLine(Client& client, const char* line)
{
   if (client.state == PasswordWait)
      return checkPassword(client, line);
   if (client.state != FullAccess)
      return true; // listen-only clients type nothing
   // Reached only after login, so passwords are not echoed.
   if (mRemoteEcho &&
       (!Telnet::sendText(client.socket, line) || !Telnet::sendText(client.socket, "\r\n")))
      return false;
   Telnet::postScript(line);
   return true;
}

bool TelnetConsole::checkPassword(Client& client, const char* line)
{
   const U32 length = U32(std::strlen(line));
   // Both are compared, whichever matches.
   const bool full = Telnet::passwordMatches(mConsolePassword, line, length);
   const bool listen = Telnet::passwordMatches(mListenPassword, line, length);
   if (full || listen)
   {
      // When both passwords are the same, the client gets full access.
      client.state = full ? FullAccess : ListenOnly;
      return Telnet::sendText(client.socket, "Connected.\r\n");
   }
   // Counts over the whole connection; the try that reaches MaxPasswordTries closes it without
   // another prompt.
   if (++client.wrongPasswords >= MaxPasswordTries)
   {
      Telnet::sendText(client.socket, "Too many wrong passwords.\r\n");
      return false;
   }
   return Telnet::sendText(client.socket, "Password incorrect.\r\nEnter Password:");
}

void TelnetConsole::closeClient(Client* client)
{
   // Walks the links rather than the clients, so the first one is unlinked like the others. The
   // destructor relies on this to advance mClients.
   for (Client** link = &mClients; *link; link = &(*link)->next)
   {
      if (*link == client)
      {
         *link = client->next;
         break;
      }
   }
   Net::closeSocket(client->socket);
   delete client;
   mClientCount--;
}

void TelnetConsole::sweepClosed()
{
   for (Client* client = mClients; client;)
   {
      // Read first, because closeClient frees the client.
      Client* next = client->next;
      if (client->state == 0)
         closeClient(client);
      client = next;
   }
}

// --- script functions ------------------------------------------------------------------

ConsoleFunction(telnetSetParameters, void, 4, 5,
                "(int port, string consolePassword, string listenPassword, [bool remoteEcho])")
{
   // argv[0] is the function's own name, so the arguments start at 1, and remoteEcho is false when
   // left out.
   if (TelConsole)
      TelConsole->setParameters(Telnet::parsePort(argv[1]), argv[2], argv[3],
                                argc > 4 && strToBool(argv[4]));
}
