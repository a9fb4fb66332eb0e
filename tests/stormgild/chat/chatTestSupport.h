// Shared by the chat tests: frames written by hand from the protocol's
// description, a server end the test plays over loopback TCP, stand-ins for
// the screens the chat reaches by name, and a suite that starts the console
// and the simulation and records the connection's script callbacks.
#pragma once

#include "../../consoleTestSupport.h"

#include "console/simObjects/simObject.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatScreens.h"
#include "stormgild/chat/commandParser.h"
#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gameserver/wire/bufferStream.h"

#include "../gameserver/childProcess.h"
#include "../gameserver/loopbackPeer.h"

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<U8>;

// Big-endian fields, appended in order.
struct Wire
{
   Bytes bytes;

   Wire& u8(U8 value)
   {
      bytes.push_back(value);
      return *this;
   }
   Wire& u16(U16 value) { return u8(U8(value >> 8)).u8(U8(value)); }
   Wire& u32(U32 value) { return u16(U16(value >> 16)).u16(U16(value)); }
   Wire& str(const std::string& text)
   {
      u16(U16(text.size()));
      bytes.insert(bytes.end(), text.begin(), text.end());
      return *this;
   }
   Wire& user(U32 id, const std::string& name, U16 status = 1, U32 flags = 0, U32 roles = 0,
              U8 race = 1)
   {
      return u32(id).str(name).u16(status).u32(flags).u32(roles).u8(race);
   }
};

// A frame as the server sends it: declared size 0 (the client ignores it).
inline Bytes serverFrame(U8 type, const Wire& body = Wire())
{
   Bytes frame = Wire().u16(0).u16(5).u8(type).bytes;
   frame.insert(frame.end(), body.bytes.begin(), body.bytes.end());
   return frame;
}

inline Bytes statusFrame(U16 kind, const Wire& payload = Wire())
{
   Wire body;
   body.u16(kind).bytes.insert(body.bytes.end(), payload.bytes.begin(), payload.bytes.end());
   return serverFrame(2, body);
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
   Bytes all;
   for (const Bytes& part : parts)
      all.insert(all.end(), part.begin(), part.end());
   return all;
}

inline std::string hexOf(const Bytes& bytes)
{
   std::string text;
   char pair[4];
   for (U8 byte : bytes)
   {
      std::snprintf(pair, sizeof(pair), "%02X ", byte);
      text += pair;
   }
   if (!text.empty())
      text.pop_back();
   return text;
}

// The frame the client writes for message, and the same as hexadecimal text.
inline Bytes frameOf(const Thaumarchs::Chat::ChatMessage& message)
{
   Thaumarchs::GameServer::BufferStream frame;
   Thaumarchs::Chat::ChatMessage::buildFrame(message, frame);
   return frame.bytes();
}
inline std::string frameHex(const Thaumarchs::Chat::ChatMessage& message)
{
   return hexOf(frameOf(message));
}

// The server end of one chat connection over loopback TCP.
class ChatPeer : public LoopbackListener
{
public:
   // How long the peer waits for the other end before it gives up: far
   // beyond what any wait takes on a loaded machine, it only ends a run
   // whose client is broken.
   static constexpr int PatienceMs = 30000;

   void accept()
   {
      ASSERT_GE(LoopbackListener::accept(), 0);
      int on = 1;
      ::setsockopt(peer(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
   }
   // Writes bytes and returns once the client's system has acknowledged all
   // that went out: they are in the client's socket, so the next poll (the
   // tests run the polls in simulation time, without waiting) reads them
   // however late the loopback delivered them. Bytes the client's full
   // socket has no room for yet wait here and follow as polls read.
   void send(const Bytes& bytes)
   {
      sendAll(peer(), bytes);
      waitWhileInFlight();
   }
   // Waits until the client's system has acknowledged every byte that went
   // out (at most PatienceMs): the next poll finds them in its socket.
   void waitWhileInFlight()
   {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
      while (unacknowledged() > 0)
      {
         // A client that closed its end answers with a reset, not an
         // acknowledgement: nothing more will reach it.
         pollfd entry{peer(), 0, 0};
         if (::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLERR | POLLHUP)))
            return;
         ASSERT_LT(std::chrono::steady_clock::now(), giveUp)
            << unacknowledged() << " bytes never reached the client's socket";
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
   }
   // Every byte the client has written so far, waiting up to waitMs for the
   // first: what a test that expects nothing gathers.
   Bytes received(int waitMs = 0) { return receiveArrived(peer(), waitMs); }
   // Every byte the client has written so far, once there are at least
   // count (or after PatienceMs): the client's writes may come in any
   // pieces and at any pace.
   Bytes receivedAtLeast(size_t count)
   {
      Bytes bytes = receiveArrived(peer(), 0);
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
      while (bytes.size() < count && std::chrono::steady_clock::now() < giveUp)
      {
         const Bytes more = receiveArrived(peer(), 100);
         bytes.insert(bytes.end(), more.begin(), more.end());
      }
      return bytes;
   }
   // Every byte the client wrote before it closed the connection (waiting
   // at most PatienceMs for the close).
   Bytes receivedUntilClosed()
   {
      Bytes bytes;
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
      for (;;)
      {
         pollfd entry{peer(), POLLIN, 0};
         if (::poll(&entry, 1, 100) == 1)
         {
            U8 chunk[4096];
            const ssize_t got = ::recv(peer(), chunk, sizeof(chunk), 0);
            if (got <= 0)
               return bytes;
            bytes.insert(bytes.end(), chunk, chunk + got);
         }
         else if (std::chrono::steady_clock::now() >= giveUp)
         {
            ADD_FAILURE() << "the client kept the connection open";
            return bytes;
         }
      }
   }
   // As receivedAtLeast, as hexadecimal text, for as many bytes as
   // expectedHex spells: a test compares what came with expectedHex.
   std::string receivedHex(const std::string& expectedHex)
   {
      return hexOf(receivedAtLeast((expectedHex.size() + 1) / 3));
   }
   void closeClient() { closePeer(); }

private:
   // Bytes sent out that the client's system has not acknowledged yet: the
   // socket's output queue less what is still waiting to be sent.
   int unacknowledged() const
   {
      int queued = 0;
      int unsent = 0;
      if (::ioctl(peer(), SIOCOUTQ, &queued) != 0 || ::ioctl(peer(), SIOCOUTQNSD, &unsent) != 0)
         return 0;
      return queued - unsent;
   }
};

// The stand-in chat server (tools/standInChatServer/chatserver.py) as a
// child process: ops go to its standard input, its report lines come from
// its standard output.
class StandInChatServer
{
public:
   explicit StandInChatServer(const std::string& worldPath)
      : mProcess({pythonInterpreter(), THAUM_TOOLS "/standInChatServer/chatserver.py", worldPath})
   {
   }

   void op(const std::string& json) { EXPECT_TRUE(mProcess.writeLine(json)) << json; }
   // The next report line, or "" after waitMs without one (by default far
   // longer than a loaded machine keeps Python waiting).
   std::string readLine(int waitMs = 30000)
   {
      std::string line;
      return mProcess.readLine(line, waitMs) ? line : "";
   }

private:
   ChildProcess mProcess;
};

// A chat window that keeps what it was given.
class TestChatWindow : public SimObject, public Thaumarchs::Chat::ChatWindow
{
public:
   void setChannelText(const std::string& text, U16 key, bool flash) override
   {
      shown.push_back(key);
      if (!text.empty())
         texts[key] = text;
      flashed = flashed || flash;
   }
   void createChannelTabs(const std::string& listText) override { channelListText = listText; }
   void clearChannelTabs() override { channelListText.clear(); }
   std::string getSelectedTabKey() const override { return selectedKey; }

   std::map<U16, std::string> texts;
   std::vector<U16> shown;
   bool flashed = false;
   std::string channelListText;
   std::string selectedKey;
};

// A root frame that keeps the boxes it was asked to show, as "title: text".
class TestRootFrame : public SimObject,
                      public Thaumarchs::GameServer::MessageBoxFrame,
                      public Thaumarchs::Chat::AnnouncementFrame
{
public:
   void showMessageBox(const std::string& first, const std::string& second,
                       const std::string& third, const std::string& fourth) override
   {
      messageBoxes.push_back(first + ": " + second + third + fourth);
   }
   void showAnnouncement(const std::string& title, const std::string& markupText) override
   {
      announcements.push_back(title + ": " + markupText);
   }

   std::vector<std::string> messageBoxes;
   std::vector<std::string> announcements;
};

// A lobby user list control around its rows.
class TestUserList : public SimObject, public Thaumarchs::Chat::UserListControl
{
public:
   explicit TestUserList(std::unique_ptr<Thaumarchs::Chat::UserRowList> rows)
       : mRows(std::move(rows))
   {
   }
   Thaumarchs::Chat::UserRowList& getUserRows() override { return *mRows; }

   // "name" per row, "(name)" for a hidden one.
   std::string describe() const
   {
      std::string text;
      for (const auto& row : mRows->getRows())
         text += (text.empty() ? "" : " ") +
                 (row.visible ? row.user->name : "(" + row.user->name + ")");
      return text;
   }

private:
   std::unique_ptr<Thaumarchs::Chat::UserRowList> mRows;
};

// An object registered under a name for the life of the holder.
template <class T> class Named
{
public:
   template <class... Args>
   Named(const char* name, Args&&... args) : mObject(new T(std::forward<Args>(args)...))
   {
      EXPECT_TRUE(mObject->registerObject(name));
   }
   ~Named()
   {
      if (!mObject.isNull())
         mObject->deleteObject();
   }
   T* operator->() const { return mObject; }
   T& operator*() const { return *mObject; }

private:
   SimObjectPtr<T> mObject;
};

// The console and the simulation for a suite; each test gets a fresh chat
// connection and parser, and "$chatCalls" records every callback raised on
// the connection as "name(first,second);".
class ChatSuite : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      for (const char* callback :
           {"onConnectFailed", "loginFailed", "onLogin", "onChatLoginFailed", "onDisconnected",
            "onVersionMismatch", "onLogout", "onPrivateMessageSent", "onChannelName", "onJoin"})
         Con::evaluate((std::string("function ChatConnection::") + callback +
                        "(%this, %a, %b) { $chatCalls = $chatCalls @ \"" + callback +
                        "(\" @ %a @ \",\" @ %b @ \");\"; }")
                           .c_str());
   }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override { Con::setVariable("$chatCalls", ""); }
   void TearDown() override
   {
      if (auto* connection = Thaumarchs::Chat::ChatConnection::findInstance())
         connection->deleteObject();
      if (auto* parser = Thaumarchs::Chat::CommandParser::getInstance())
         parser->deleteObject();
   }

   static std::string calls() { return Con::getVariable("$chatCalls"); }
   static Thaumarchs::Chat::ChatConnection& chat()
   {
      return *Thaumarchs::Chat::ChatConnection::getInstance();
   }
   // Lets simulation time pass, running the polls that fall due.
   static void advance(U32 ms) { Sim::advanceToTime(Sim::getCurrentTime() + ms); }
   // Runs the polls until the connect under way (on its own thread) has
   // its outcome, for at most a minute of real time (far beyond any connect
   // time-out a test sets).
   static void waitWhileConnecting()
   {
      using Thaumarchs::Chat::ChatConnection;
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (chat().getState() == ChatConnection::Connecting &&
             std::chrono::steady_clock::now() < giveUp)
      {
         advance(ChatConnection::ConnectPollMs);
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      EXPECT_NE(ChatConnection::Connecting, chat().getState());
   }
   // Connects to peer and lets the connection open.
   static void connectTo(ChatPeer& peer)
   {
      ASSERT_TRUE(chat().connect("127.0.0.1", peer.port()));
      peer.accept();
      waitWhileConnecting();
   }

   // The connection, connected to peer and logged in as "Alice" with the
   // rights of the flags given (A to D).
   void logIn(ChatPeer& peer, Bytes loginFlags = {})
   {
      connectTo(peer);
      chat().login("Alice", "secret");
      Wire ok;
      ok.str("Alice");
      if (loginFlags.empty())
         ok.u8(0);
      else
      {
         ok.u8(1);
         for (U8 flag : loginFlags)
            ok.u8(flag);
      }
      // The login request is all the client sends before the result.
      peer.receivedAtLeast(frameOf(Thaumarchs::Chat::LoginMessage()).size());
      peer.send(statusFrame(1, ok));
      advance(500);
   }
};
