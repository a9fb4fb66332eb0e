/*
 * Lets one remote client set breakpoints, step through script and inspect it over a line-based TCP
 * protocol. Received bytes collect in mLineBuffer and are cut into lines; mState then decides
 * whether a line is checked as the password or run as a command. Commands and interpreter hooks
 * share mBreakpoints, mBreakOnNextStatement and mStackPopBreakIndex, which decide what lines of
 * the code blocks are armed. A break loops inside executionStopped, reading commands until one
 * clears mProgramPaused or the client goes. Breakpoints hold raw CodeBlock pointers, so loading
 * and removal of blocks must be reported through addCodeBlock and removeCodeBlock.
 */
#include "console/telnetDebugger.h"

#include "console/codeBlock.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "core/stringTable.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TelnetDebugger* TelDebugger = nullptr;

namespace
{
constexpr U32 PollInterval = 10; // ms between polls while the program waits

// The words of a command line: the ones before the rest, then the rest
// (from its first non-blank byte to the line end), as sscanf's
// "%s %d ... %[^\n]" takes them. Numbers are decimal, kept in S32.
struct CommandWords
{
   // Words are appended, never cleared, so an object serves a single split. The command parsers
   // share one object across their branches because the keyword prefixes tested before each split
   // exclude one another.
   std::vector<std::string> words;
   std::string rest;

   // Splits line (which ends in '\n') into `count` words and, with wantRest,
   // a non-empty rest; false when the line holds fewer.
   bool split(const char* line, U32 count, bool wantRest)
   {
      // For "EVAL t 0 a b\n" with a count of 3 and a rest, the words are "EVAL", "t" and "0" and
      // the rest is "a b".
      const char* at = line;
      for (U32 i = 0; i < count; i++)
      {
         while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')
            at++;
         const char* start = at;
         while (*at && *at != ' ' && *at != '\t' && *at != '\n' && *at != '\r')
            at++;
         if (at == start)
            return false;
         words.emplace_back(start, at);
      }
      if (!wantRest)
         return true;
      // The line feed is not skipped here, so a line without a rest yields an empty one and the
      // split fails.
      while (*at == ' ' || *at == '\t' || *at == '\r')
         at++;
      const char* end = std::strchr(at, '\n');
      rest.assign(at, end ? end : at + std::strlen(at));
      return !rest.empty();
   }
};

// The decimal number at the start of text; false when there is none.
bool parseNumber(const std::string& text, S32& value)
{
   // Text after the digits is ignored, so "12ab" gives 12. Values beyond S32 are clamped:
   // 3000000000 becomes 2147483647.
   char* end = nullptr;
   const long long parsed = std::strtoll(text.c_str(), &end, 10);
   if (end == text.c_str())
      return false;
   value = S32(std::clamp<long long>(parsed, S32_MIN, S32_MAX));
   return true;
}

// The keyword commands, each the whole line.
bool isCommand(const char* line, const char* keyword)
{
   const size_t length = std::strlen(keyword);
   // The keyword must be followed directly by the line feed and the terminator, so "CONTINUE" with
   // a trailing blank does not match.
   return std::strncmp(line, keyword, length) == 0 && line[length] == '\n' && line[length + 1] == 0;
}

// "Package::" of the namespace's parent, "Namespace::", then the function.
std::string functionText(const VariableDictionary& frame)
{
   std::string text;
   const Namespace* ns = frame.scopeNamespace;
   if (ns && ns->mParent && ns->mParent->mPackage)
      text.append(ns->mParent->mPackage).append("::");
   if (ns && ns->mName)
      text.append(ns->mName).append("::");
   return text + (frame.scopeName ? frame.scopeName : "<none>");
}
} // namespace

// --- life ------------------------------------------------------------------------------

void TelnetDebugger::create()
{
   if (!TelDebugger)
      TelDebugger = new TelnetDebugger;
}

// The pointer is cleared after the delete, so the destructor still runs with TelDebugger set.
void TelnetDebugger::destroy()
{
   delete TelDebugger;
   TelDebugger = nullptr;
}

TelnetDebugger::TelnetDebugger()
    : mListenSocket(Net::InvalidSocket), mClientSocket(Net::InvalidSocket)
{
   Con::addConsumer(consume);
   Con::evaluatef("$dbgVersion = %d;", 2);
}

TelnetDebugger::~TelnetDebugger()
{
   // Unhooked first, so that console lines printed during the rest of the teardown are no longer
   // sent. The evaluator state and the bound code blocks must still exist here, since the calls
   // below clear debuggerHooks and disarm lines.
   Con::removeConsumer(consume);
   closeListener();
   disconnect();
   removeAllBreakpoints();
}

void TelnetDebugger::closeListener()
{
   if (mListenSocket != Net::InvalidSocket)
      Net::closeSocket(mListenSocket);
   mListenSocket = Net::InvalidSocket;
}

// The interpreter tells a debugger with a client of its frames, and takes no
// short ways past them while it does.
void TelnetDebugger::setState(U32 state)
{
   mState = state;
   Con::evalState().debuggerHooks = state != NotConnected;
}

void TelnetDebugger::disconnect()
{
   // Breakpoints and the pause flag stay as they are; during a break, breakProcess sees the
   // invalid socket and cleans them up.
   if (mClientSocket != Net::InvalidSocket)
      Net::closeSocket(mClientSocket);
   mClientSocket = Net::InvalidSocket;
   // Drops a half-received line, which would otherwise be put in front of the next client's
   // password.
   mCurPos = 0;
   setState(NotConnected);
}

void TelnetDebugger::adoptClient(U32 socket)
{
   // Takes over ownership of the socket: a client already present is closed first, and the new
   // socket is closed if it cannot be made non-blocking. A blocking socket would stall the main
   // loop in recv.
   disconnect();
   if (Net::setBlocking(socket, false) != Net::NoError)
   {
      Net::closeSocket(socket);
      return;
   }
   mClientSocket = socket;
   setState(PasswordWait);
}

void TelnetDebugger::setParameters(S32 port, const char* password, bool waitForClient)
{
   // The old listener goes whatever the new port is, while a client already connected stays.
   closeListener();
   mListenPort = port;
   Telnet::copyPassword(mPassword, password);
   mWaitForClient = waitForClient;
   // 0 and -1 turn listening off. The -2 that parsePort returns for a bad text falls through to
   // the error below.
   if (port == 0 || port == -1)
      return;
   if (port < 0)
      return Con::errorf("dbgSetParameters: no such port.");
   if (!mPassword[0])
      return Con::warnf("dbgSetParameters: no password given, so the debugger does not listen.");
   mListenSocket = Telnet::openLoopbackListener(U16(port), "dbgSetParameters");
   if (!waitForClient || mListenSocket == Net::InvalidSocket)
      return;
   // The elapsed time is an unsigned difference, so it stays right when the tick count wraps: from
   // 4294967290 to 10 is 16 ms.
   const U32 start = Platform::getTickCount();
   while (mState != Connected)
   {
      if (Platform::getTickCount() - start >= WaitLimit)
         return Con::warnf("dbgSetParameters: no debugger client came within %u seconds; going on.",
                           WaitLimit / 1000);
      Platform::sleep(PollInterval);
      // With mWaitForClient set, a correct password leads to Initialize, not Connected, so this
      // loop also waits for CONTINUE or STEPIN. The time limit covers that wait too.
      process();
   }
}

// --- sending ---------------------------------------------------------------------------

// Console lines go to a client that has given the password only. Lines
// printed on other threads are left out: the client belongs to the main
// thread.
void TelnetDebugger::consume(U32, const char* line)
{
   // The comparison relies on the order of the State values: PasswordWait lies below Initialize.
   if (TelDebugger && TelDebugger->mState >= Initialize && Con::isMainThread())
      TelDebugger->sendf("COUT %s\r\n", line);
}

// A failed send ends the connection.
void TelnetDebugger::send(const char* text)
{
   // Any send can therefore reset mState and mCurPos, so callers that go on using the connection
   // have to check mClientSocket again.
   if (mClientSocket != Net::InvalidSocket && !Telnet::sendText(mClientSocket, text))
      disconnect();
}

void TelnetDebugger::sendf(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   va_list copy;
   // The measuring call uses up its argument list, so the real formatting needs a second one.
   va_copy(copy, args);
   const int length = std::vsnprintf(nullptr, 0, format, copy);
   va_end(copy);
   std::string text(length > 0 ? size_t(length) : 0, '\0');
   if (length > 0)
      std::vsnprintf(text.data(), text.size() + 1, format, args);
   va_end(args);
   send(text.c_str());
}

// --- receiving -------------------------------------------------------------------------

void TelnetDebugger::process()
{
   // While a client is connected nothing is accepted; further connections wait in the listener's
   // backlog.
   if (mListenSocket != Net::InvalidSocket && mState == NotConnected)
   {
      U32 socket = Net::accept(mListenSocket, nullptr);
      if (socket != Net::InvalidSocket)
         adoptClient(socket);
   }
   if (mState != NotConnected)
      checkDebugRecv();
}

// The whole lines in the buffer first, then what has arrived. An error, the
// peer's close or a full buffer without a line end ends the connection.
// During a break, the line that lets the program go on is the last one read:
// what follows it waits for the next break or step. A client that keeps
// sending is read on in the next step: the main loop goes on.
void TelnetDebugger::checkDebugRecv()
{
   // At most eight receives: on the ninth turn the buffered lines are still processed, then the
   // loop returns.
   for (U32 reads = 0;; reads++)
   {
      const bool wasPaused = mProgramPaused;
      processLineBuffer();
      if (mClientSocket == Net::InvalidSocket || (wasPaused && !mProgramPaused) ||
          reads == MaxReadsPerStep)
         return;
      U32 got = 0;
      // Room is 0 when 2048 bytes hold no line end. The receive is then skipped, since a
      // zero-length read could not be told from the peer's close.
      const U32 room = LineBufferSize - mCurPos;
      const Net::Error error =
          room ? Net::recv(mClientSocket, reinterpret_cast<U8*>(mLineBuffer + mCurPos), room, &got)
               : Net::UnknownError;
      if (error == Net::WouldBlock)
         return;
      if (error != Net::NoError || got == 0)
         return disconnect();
      mCurPos += got;
   }
}

// Leading NUL, CR and LF bytes are dropped; inside a line a NUL becomes '_';
// a CR or LF ends the line and is handed on as its LF.
void TelnetDebugger::processLineBuffer()
{
   // The socket is checked on each turn because a command's reply may fail and disconnect.
   while (mCurPos > 0 && mClientSocket != Net::InvalidSocket)
   {
      // For "PW\r\nFILELIST\r\n" the first line ends at the CR, and the LF left over is dropped
      // here before the next line.
      U32 skip = 0;
      while (skip < mCurPos &&
             (mLineBuffer[skip] == 0 || mLineBuffer[skip] == '\r' || mLineBuffer[skip] == '\n'))
         skip++;
      U32 end = skip;
      while (end < mCurPos && mLineBuffer[end] != '\r' && mLineBuffer[end] != '\n')
         end++;
      // No line end yet: the partial line moves to the front, where the next receive appends to
      // it.
      if (end == mCurPos)
      {
         std::memmove(mLineBuffer, mLineBuffer + skip, mCurPos - skip);
         mCurPos -= skip;
         return;
      }
      // A line end lies at index 2047 at the latest, so length is at most 2048 and the terminator
      // fits in the extra byte.
      char line[LineBufferSize + 1];
      const U32 length = end - skip + 1;
      std::memcpy(line, mLineBuffer + skip, length - 1);
      for (U32 i = 0; i + 1 < length; i++)
         if (line[i] == 0)
            line[i] = '_';
      line[length - 1] = '\n';
      line[length] = 0;
      // The line leaves the buffer before it runs. EVAL executes script, which can stop at a
      // breakpoint and read commands through this same buffer.
      std::memmove(mLineBuffer, mLineBuffer + end + 1, mCurPos - end - 1);
      mCurPos -= end + 1;
      const bool wasPaused = mProgramPaused;
      processLine(line, length);
      // The lines left in the buffer belong to the next stop, so the resumed program gets control
      // first.
      if (wasPaused && !mProgramPaused)
         return;
   }
}

void TelnetDebugger::checkPassword(const char* line, U32 length)
{
   // The length includes the line feed, which is not part of the password.
   if (Telnet::passwordMatches(mPassword, line, length - 1))
   {
      send("PASS Connected.\r\n");
      // The reply may have failed and disconnected; setting a state then would leave a client
      // state without a socket. Initialize is also what a client gets that comes after the wait
      // has timed out, as long as mWaitForClient is set.
      if (mClientSocket != Net::InvalidSocket)
         setState(mWaitForClient ? Initialize : Connected);
      return;
   }
   send("PASS WrongPassword.\r\n");
   disconnect();
}

void TelnetDebugger::processLine(char* line, U32 length)
{
   // Until the password is accepted, no line reaches the command parsers.
   if (mState == PasswordWait)
      return checkPassword(line, length);
   if (!processCommand(line) && !processBreakpointCommand(line))
      send("DBGERR Invalid command!\r\n");
}

// The commands that are not about breakpoints; false for none of them.
bool TelnetDebugger::processCommand(const char* line)
{
   // The prefix test is cheap but loose; comparing the first word afterwards rejects lines such as
   // "CEVALX text". A malformed command ends up as false, and so as the invalid command reply.
   CommandWords words;
   if (std::strncmp(line, "CEVAL", 5) == 0 && words.split(line, 1, true) &&
       words.words[0] == "CEVAL")
      Telnet::postScript(words.rest.c_str());
   else if (std::strncmp(line, "EVAL", 4) == 0 && words.split(line, 3, true) &&
            words.words[0] == "EVAL")
   {
      S32 frame = 0;
      if (!parseNumber(words.words[2], frame))
         return false;
      evaluateExpression(words.words[1].c_str(), frame, words.rest.c_str());
   }
   else if (isCommand(line, "CONTINUE"))
      continueExecution();
   else if (isCommand(line, "STEPIN"))
      stepIn();
   else if (isCommand(line, "STEPOVER"))
      stepOver();
   else if (isCommand(line, "STEPOUT"))
      stepOut();
   else if (isCommand(line, "FILELIST"))
      sendFileList();
   else if (std::strncmp(line, "BREAKLIST", 9) == 0 && words.split(line, 2, false) &&
            words.words[0] == "BREAKLIST")
      sendBreakList(words.words[1].c_str());
   else
      return false;
   return true;
}

bool TelnetDebugger::processBreakpointCommand(const char* line)
{
   CommandWords words;
   // For "BRKSET a.cs 12 0 3 $x > 1", number is 12, passCount is 3 and the rest, "$x > 1", is the
   // condition. BRKSET without a condition is invalid. Negative line numbers become 0.
   S32 number = 0, passCount = 0;
   if (std::strncmp(line, "BRKVARSET", 9) == 0 && words.split(line, 3, true) &&
       words.words[0] == "BRKVARSET" && parseNumber(words.words[2], number))
      send("addVariableBreakpoint\r\n");
   else if (std::strncmp(line, "BRKVARCLR", 9) == 0 && words.split(line, 2, false) &&
            words.words[0] == "BRKVARCLR")
      send("removeVariableBreakpoint\r\n");
   else if (std::strncmp(line, "BRKSET", 6) == 0 && words.split(line, 5, true) &&
            words.words[0] == "BRKSET" && parseNumber(words.words[2], number) &&
            parseNumber(words.words[4], passCount))
      setBreakpoint(words.words[1].c_str(), U32(std::max(number, 0)),
                    strToBool(words.words[3].c_str()), passCount, words.rest.c_str());
   else if (std::strncmp(line, "BRKCLR ", 7) == 0 && words.split(line, 3, false) &&
            words.words[0] == "BRKCLR" && parseNumber(words.words[2], number))
      removeBreakpoint(words.words[1].c_str(), U32(std::max(number, 0)));
   else if (isCommand(line, "BRKCLRALL"))
      removeAllBreakpoints();
   else if (isCommand(line, "BRKNEXT"))
   {
      // Outside these states the command is ignored without an error reply.
      if (mState == Connected && !mProgramPaused)
         setBreakOnNextStatement(true);
   }
   else
      return false;
   return true;
}

// --- breakpoints -----------------------------------------------------------------------

TelnetDebugger::Breakpoint* TelnetDebugger::findBreakpoint(const char* fileName, U32 line)
{
   // File names are compared byte by byte, so case matters. The returned pointer goes into
   // mBreakpoints and must not be used after an insert or erase.
   for (Breakpoint& bp : mBreakpoints)
      if (bp.line == line && bp.fileName == fileName)
         return &bp;
   return nullptr;
}

bool TelnetDebugger::placeBreakpoint(Breakpoint& bp, CodeBlock* block)
{
   const U32 newLine = block->findFirstBreakLine(bp.line);
   if (newLine == 0)
   {
      sendf("BRKCLR %s %u\r\n", bp.fileName.c_str(), bp.line);
      return false;
   }
   if (newLine != bp.line)
   {
      // A file and line identify one breakpoint, so one that would land on another is dropped.
      if (findBreakpoint(bp.fileName.c_str(), newLine))
      {
         sendf("BRKCLR %s %u\r\n", bp.fileName.c_str(), bp.line);
         return false;
      }
      sendf("BRKMOV %s %u %u\r\n", bp.fileName.c_str(), bp.line, newLine);
      bp.line = newLine;
   }
   block->setBreakpoint(bp.line);
   return true;
}

void TelnetDebugger::setBreakpoint(const char* fileName, U32 line, bool clear, S32 passCount,
                                   const char* condition)
{
   // A repeated BRKSET updates the existing entry and restarts its hit count. This comes before
   // the limit test, so it works with a full list too.
   if (Breakpoint* bp = findBreakpoint(fileName, line))
   {
      bp->condition = condition;
      bp->passCount = passCount;
      bp->clearOnHit = clear;
      bp->hitCount = 0;
      return;
   }
   if (mBreakpoints.size() >= MaxBreakpoints)
      return send("DBGERR Too many breakpoints!\r\n");
   StringTableEntry name = StringTable::lookup(fileName, true);
   CodeBlock* block = name ? CodeBlock::find(name) : nullptr;
   // A breakpoint in a script that is not loaded is kept with a null block; addCodeBlock binds and
   // places it later.
   Breakpoint bp{fileName, block, line, passCount, 0, condition, clear};
   if (block && !placeBreakpoint(bp, block))
      return;
   mBreakpoints.insert(mBreakpoints.begin(), bp);
}

void TelnetDebugger::removeBreakpoint(const char* fileName, U32 line)
{
   // After a BRKMOV the entry is found under its new line, not the one first asked for.
   for (auto it = mBreakpoints.begin(); it != mBreakpoints.end(); ++it)
   {
      if (it->line != line || it->fileName != fileName)
         continue;
      if (it->code)
         it->code->clearBreakpoint(line);
      mBreakpoints.erase(it);
      return;
   }
}

void TelnetDebugger::removeAllBreakpoints()
{
   // Unbound breakpoints have no line to disarm and are just dropped.
   for (const Breakpoint& bp : mBreakpoints)
      if (bp.code)
         bp.code->clearBreakpoint(bp.line);
   mBreakpoints.clear();
}

// Armed everywhere (on), or only where the breakpoints are (off).
void TelnetDebugger::setBreakOnNextStatement(bool on)
{
   mBreakOnNextStatement = on;
   // Clearing a block's breaks also clears those of real breakpoints, so the loop below must arm
   // them again.
   for (CodeBlock* block = CodeBlock::getCodeBlockList(); block; block = block->mNextFile)
      on ? block->setAllBreaks() : block->clearAllBreaks();
   if (on)
      return;
   for (const Breakpoint& bp : mBreakpoints)
      if (bp.code)
         bp.code->setBreakpoint(bp.line);
}

void TelnetDebugger::addCodeBlock(CodeBlock* block)
{
   if (mState == NotConnected || !block->mName)
      return;
   // The index moves on only when the entry stays, because an erase shifts the next breakpoint
   // into the same place.
   for (size_t i = 0; i < mBreakpoints.size();)
   {
      Breakpoint& bp = mBreakpoints[i];
      if (bp.fileName != block->mName)
      {
         i++;
         continue;
      }
      bp.code = block;
      if (placeBreakpoint(bp, block))
         i++;
      else
         mBreakpoints.erase(mBreakpoints.begin() + S64(i));
   }
   // A script loaded during a step has to be armed like the others, or the step would run through
   // it.
   if (mBreakOnNextStatement)
      block->setAllBreaks();
}

void TelnetDebugger::removeCodeBlock(CodeBlock* block)
{
   // The breakpoints outlive the block: unbound here, they hold no dangling pointer and are placed
   // again when a block of that name is loaded.
   for (Breakpoint& bp : mBreakpoints)
      if (bp.code == block)
         bp.code = nullptr;
}

// --- frames and stops ------------------------------------------------------------------

U32 TelnetDebugger::frameCount() const
{
   return U32(Con::evalState().frames().size());
}

void TelnetDebugger::pushStackFrame()
{
   // An index below 0 means no step over or step out is tracked, so STEPIN stays armed inside
   // calls.
   if (mState == NotConnected || !mBreakOnNextStatement || mStackPopBreakIndex < 0)
      return;
   // A step over begun with 3 frames has index 3; a count of 4 on entry gives 3 <= 3 and disarms.
   if (mStackPopBreakIndex <= S32(frameCount()) - 1)
      setBreakOnNextStatement(false); // a step over does not stop inside calls
}

void TelnetDebugger::popStackFrame()
{
   if (mState == NotConnected || mStackPopBreakIndex < 0)
      return;
   // The leaving frame must still be counted. With index 3, leaving the fifth frame gives 3 >= 4
   // and changes nothing; leaving the fourth gives 3 >= 3 and arms the caller's next statement.
   if (mStackPopBreakIndex >= S32(frameCount()) - 1)
      setBreakOnNextStatement(true);
}

void TelnetDebugger::executionStopped(CodeBlock* block, U32 line)
{
   // Script run during a pause, by EVAL or by a condition, does not stop again.
   if (mProgramPaused || mState == NotConnected)
      return;
   // A step stops here whatever breakpoint is on the line: neither its condition nor its hit count
   // is touched.
   if (mBreakOnNextStatement)
   {
      setBreakOnNextStatement(false);
      return breakProcess();
   }
   Breakpoint* bp = block->mName ? findBreakpoint(block->mName, line) : nullptr;
   if (!bp)
      return;
   // The condition may run anything, this breakpoint's removal included.
   const std::string fileName = bp->fileName;
   // Marked as paused so that armed lines reached by the condition do not stop inside this call.
   mProgramPaused = true;
   Con::evaluatef("$Debug::result = %s;", bp->condition.c_str());
   mProgramPaused = false;
   // Looked up again because the condition may have changed the list and left the old pointer
   // dangling.
   bp = findBreakpoint(fileName.c_str(), line);
   if (!bp || !Con::getBoolVariable("$Debug::result"))
      return;
   // Counts hits whose condition was true. With a passCount of 3 the first two go on and the third
   // stops and starts over; 0 or 1 stops at every hit.
   if (++bp->hitCount < bp->passCount)
      return;
   bp->hitCount = 0;
   // Removed before the break starts, since commands during the break may change the list and
   // invalidate bp.
   if (bp->clearOnHit)
      removeBreakpoint(fileName.c_str(), line);
   breakProcess();
}

// Holds the program, polling the client, until it goes on or goes away.
void TelnetDebugger::breakProcess()
{
   mProgramPaused = true;
   sendBreak();
   while (mProgramPaused)
   {
      // Also catches a failed sendBreak. Without a client nobody could resume the program, so it
      // is released and all breakpoints and stepping are dropped.
      if (mClientSocket == Net::InvalidSocket)
      {
         mProgramPaused = false;
         removeAllBreakpoints();
         mBreakOnNextStatement = false;
         mStackPopBreakIndex = -1;
         return;
      }
      checkDebugRecv();
      // No sleep after a resuming command, so the program goes on at once.
      if (mProgramPaused && mClientSocket != Net::InvalidSocket)
         Platform::sleep(PollInterval);
   }
}

void TelnetDebugger::sendBreak()
{
   std::string text = "BREAK";
   const Vector<VariableDictionary*>& frames = Con::evalState().frames();
   char number[16];
   // The last frame is the innermost, so the walk runs backwards. Each frame adds a group such as
   // " main.cs 12 Player::jump".
   for (S32 i = S32(frames.size()) - 1; i >= 0; i--)
   {
      const VariableDictionary& frame = *frames[i];
      // The line stays 0 for a frame without code.
      U32 line = 0, instruction = 0;
      if (frame.code)
         frame.code->findBreakLine(frame.ip, line, instruction);
      std::snprintf(number, sizeof(number), " %u ", line);
      text.append(" ").append(frame.code && frame.code->mName ? frame.code->mName : "<none>");
      text.append(number).append(functionText(frame));
   }
   send((text + "\r\n").c_str());
}

void TelnetDebugger::evaluateExpression(const char* tag, S32 frame, const char* expression)
{
   const S32 frames = S32(frameCount());
   if (frames < frame)
      frame = frames - 1;
   // Turned into a return statement so that the value comes back: "$x" runs as "return $x;".
   const std::string script = std::string("return ") + expression + ";";
   CodeBlock* block = new CodeBlock;
   // A negative frame becomes 0, as does the -1 computed above for an empty stack.
   const std::string result =
       block->compileExec(nullptr, script.c_str(), false, std::max(frame, 0));
   sendf("EVALOUT %s %s\r\n", tag, result.empty() ? "\"\"" : result.c_str());
}

void TelnetDebugger::continueExecution()
{
   // Here the program is held by the wait in setParameters, not by a break; Connected ends that
   // wait, and no RUNNING is sent.
   if (mState == Initialize)
      return setState(Connected);
   setBreakOnNextStatement(false);
   mStackPopBreakIndex = -1;
   mProgramPaused = false;
   send("RUNNING\r\n");
}

void TelnetDebugger::stepIn()
{
   // Everything is armed before the program is released, so the next statement stops, even the
   // first one after a waiting start.
   setBreakOnNextStatement(true);
   mStackPopBreakIndex = -1;
   mProgramPaused = false;
   if (mState == Initialize)
      setState(Connected);
   else
      send("RUNNING\r\n");
}

void TelnetDebugger::stepOver()
{
   if (mState != Connected)
      return;
   setBreakOnNextStatement(true);
   // The current depth lets pushStackFrame disarm on calls and popStackFrame arm again on return.
   mStackPopBreakIndex = S32(frameCount());
   mProgramPaused = false;
   send("RUNNING\r\n");
}

void TelnetDebugger::stepOut()
{
   if (mState != Connected)
      return;
   setBreakOnNextStatement(false);
   const S32 frames = S32(frameCount());
   // With 3 frames the index is 2, and leaving the third gives 2 >= 2, which arms the caller. The
   // outermost frame has no caller to stop in, so the program runs on to the next breakpoint.
   mStackPopBreakIndex = frames > 1 ? frames - 1 : -1;
   mProgramPaused = false;
   send("RUNNING\r\n");
}

void TelnetDebugger::sendFileList()
{
   std::string text = "FILELISTOUT";
   for (CodeBlock* block = CodeBlock::getCodeBlockList(); block; block = block->mNextFile)
      text.append(" ").append(block->mName ? block->mName : "");
   send((text + "\r\n").c_str());
}

void TelnetDebugger::sendBreakList(const char* fileName)
{
   StringTableEntry name = StringTable::lookup(fileName, true);
   CodeBlock* block = name ? CodeBlock::find(name) : nullptr;
   if (!block)
      return send("DBGERR No Such file!");
   // The list holds pairs, so a size of 6 is announced as 3 and followed by six numbers.
   std::string text =
       std::string("BREAKLISTOUT ") + fileName + " " + std::to_string(block->mBreakListSize / 2);
   for (U32 i = 0; i + 1 < block->mBreakListSize; i += 2)
      text += " " + std::to_string(block->mBreakList[i]) + " " +
              std::to_string(block->mBreakList[i + 1]);
   send((text + "\r\n").c_str());
}

// --- script functions ------------------------------------------------------------------

// The breakable lines of a loaded script, one blank apart ("" when it is not
// loaded): what a source view marks as breakable.
ConsoleFunction(dbgGetBreakableLines, const char*, 2, 2, "(string fileName)")
{
   StringTableEntry name = StringTable::lookup(argv[1], true);
   const CodeBlock* block = name ? CodeBlock::find(name) : nullptr;
   std::string text;
   for (U32 line : block ? block->getBreakableLines() : std::vector<U32>())
      text += (text.empty() ? "" : " ") + std::to_string(line);
   // The text is a local, so the result is copied, terminator included, into a buffer that
   // outlives this call.
   char* result = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(result, text.c_str(), text.size() + 1);
   return result;
}

ConsoleFunction(dbgSetParameters, void, 3, 4, "(int port, string password, [bool waitForClient])")
{
   // Without a debugger object the call does nothing. argc counts the function name, so
   // waitForClient is present when it is 4.
   if (TelDebugger)
      TelDebugger->setParameters(Telnet::parsePort(argv[1]), argv[2],
                                 argc > 3 && strToBool(argv[3]));
}
