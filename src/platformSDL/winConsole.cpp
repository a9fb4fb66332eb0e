// The text console on a terminal. Keys arrive as bytes: printable bytes are
// typed, 0x7F and 0x08 erase, 0x09 completes, CR or LF submit, and the
// escape sequences ESC [ A / ESC O A (up), ESC [ B / ESC O B (down) and
// ESC [ Z (shift-tab) move through the history or complete backwards; other
// escape sequences are read to their end and ignored.
#include "platformSDL/winConsole.h"

#include "console/console.h"
#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/platformAssert.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

WinConsole* WindowsConsole = nullptr;

namespace
{
WinConsole::TabCompleteFn gTabCompleter = nullptr;
// The enabled console, which the console consumer feeds.
WinConsole* gShowing = nullptr;

// Bytes read per pass: about 20 keys, escape sequences included.
constexpr U32 ReadChunk = 64;

void showLine(U32, const char* line)
{
   if (gShowing)
      gShowing->printLine(line);
}

// The console's colour codes: bytes that select a text colour and are not shown.
bool isColourCode(U8 c)
{
   return (c >= 1 && c <= 7) || c == 11 || c == 12 || c == 14;
}

// Appends text to out, tabs shown as '^', colour codes dropped, while out
// stays below limit bytes.
void appendShown(std::string& out, const char* text, size_t limit)
{
   for (; *text && out.size() < limit; ++text)
   {
      U8 c = U8(*text);
      if (c == '\t')
         out += '^';
      else if (!isColourCode(c))
         out += char(c);
   }
}

const char* prompt()
{
   const char* text = Con::getVariable("$Con::Prompt");
   return text ? text : "";
}
} // namespace

void WinConsole::setTabCompleter(TabCompleteFn completer)
{
   gTabCompleter = completer;
}

WinConsole::WinConsole(S32 inputFd, S32 outputFd) : mInputFd(inputFd), mOutputFd(outputFd) {}

WinConsole::~WinConsole()
{
   enable(false);
}

void WinConsole::enable(bool enabled)
{
   if (enabled == mEnabled)
      return;
   mEnabled = enabled;
   if (!enabled)
   {
      stopRawInput();
      Con::removeConsumer(showLine);
      if (gShowing == this)
         gShowing = nullptr;
      return;
   }
   AssertFatal(!gShowing, "WinConsole::enable - another text console is showing");
   gShowing = this;
   Con::addConsumer(showLine);
   startRawInput();
   const char* title = Con::getVariable("$Con::WindowTitle");
   if (title && *title && isatty(mOutputFd))
   {
      std::string setTitle = "\033]0;";
      setTitle.append(title, strnlen(title, LineSize - 1));
      setTitle += '\007';
      writeOut(setTitle.data(), setTitle.size());
   }
   writeOut(prompt(), std::strlen(prompt()));
}

void WinConsole::startRawInput()
{
   if (mRawInput || !isatty(mInputFd) || tcgetattr(mInputFd, &mSavedTerminal) != 0)
      return;
   termios raw = mSavedTerminal;
   raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
   raw.c_cc[VMIN] = 1;
   raw.c_cc[VTIME] = 0;
   mRawInput = tcsetattr(mInputFd, TCSANOW, &raw) == 0;
}

void WinConsole::stopRawInput()
{
   if (mRawInput)
      tcsetattr(mInputFd, TCSANOW, &mSavedTerminal);
   mRawInput = false;
}

// --- output ------------------------------------------------------------------

void WinConsole::writeOut(const char* data, size_t size)
{
   while (size > 0)
   {
      ssize_t written = write(mOutputFd, data, size);
      if (written < 0 && errno == EINTR)
         continue;
      if (written <= 0)
         return; // the terminal went away; nothing to show it on
      data += written;
      size -= size_t(written);
   }
}

void WinConsole::printLine(const char* line)
{
   if (!mEnabled)
      return;
   std::string out = "\r";
   appendShown(out, line ? line : "", OutputSize - 1);
   out += '\n';
   out += prompt();
   out.append(mInputLine, mInputPos);
   if (out.size() > OutputSize - 1)
      out.resize(OutputSize - 1);
   writeOut(out.data(), out.size());
}

// --- input -------------------------------------------------------------------

void WinConsole::process()
{
   if (!mEnabled || !mRawInput)
      return;
   pollfd waiting = {mInputFd, POLLIN, 0};
   if (poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN))
      return;
   U8 bytes[ReadChunk];
   ssize_t count = read(mInputFd, bytes, sizeof(bytes));
   for (ssize_t i = 0; i < count; ++i)
      handleKey(decodeByte(bytes[i]), char(bytes[i]));
   writeOut(mEcho.data(), mEcho.size());
   mEcho.clear();
}

WinConsole::Key WinConsole::decodeByte(U8 byte)
{
   if (mInEscape)
   {
      if (mEscapeLength < sizeof(mEscape))
         mEscape[mEscapeLength++] = char(byte);
      bool introducer = mEscapeLength == 1 && (byte == '[' || byte == 'O');
      if (introducer || byte < 0x40 || byte > 0x7E)
         return KeyNone; // the sequence goes on
      mInEscape = false;
      if (mEscapeLength != 2)
         return KeyNone;
      return byte == 'A' ? KeyUp : byte == 'B' ? KeyDown : byte == 'Z' ? KeyShiftTab : KeyNone;
   }
   switch (byte)
   {
   case 0x1B:
      mInEscape = true;
      mEscapeLength = 0;
      return KeyNone;
   case 0x7F:
   case 0x08: return KeyBackspace;
   case '\t': return KeyTab;
   case '\r':
   case '\n': return KeyEnter;
   default: return byte >= 0x20 ? KeyChar : KeyNone;
   }
}

void WinConsole::handleKey(Key key, char c)
{
   switch (key)
   {
   case KeyUp: historyUp(); break;
   case KeyDown: historyDown(); break;
   case KeyBackspace:
      if (mInputPos >= 1)
      {
         mEcho += "\b \b";
         mInputLine[--mInputPos] = 0;
      }
      break;
   case KeyTab: complete(true); break;
   case KeyShiftTab: complete(false); break;
   case KeyEnter: submitLine(); break;
   case KeyChar:
      if (mInputPos < LineSize - 1)
      {
         mInputLine[mInputPos++] = c;
         mInputLine[mInputPos] = 0;
         mEcho += c;
      }
      break;
   case KeyNone: break;
   }
}

// --- line editing --------------------------------------------------------------

void WinConsole::eraseLine()
{
   for (U32 i = 0; i < mInputPos; ++i)
      mEcho += "\b \b";
}

void WinConsole::replaceLine(const char* text)
{
   eraseLine();
   mInputPos = U32(strnlen(text, LineSize - 1));
   std::memmove(mInputLine, text, mInputPos);
   mInputLine[mInputPos] = 0;
   mEcho.append(mInputLine, mInputPos);
}

void WinConsole::historyUp()
{
   U32 previous = (mHistoryIndex + HistorySize - 1) % HistorySize;
   if (!mHistory[previous][0])
      return; // nothing older: stay
   mHistoryIndex = previous;
   replaceLine(mHistory[mHistoryIndex]);
}

void WinConsole::historyDown()
{
   if (!mHistory[mHistoryIndex][0])
      return;
   mHistoryIndex = (mHistoryIndex + 1) % HistorySize;
   if (mHistory[mHistoryIndex][0])
      replaceLine(mHistory[mHistoryIndex]);
}

void WinConsole::complete(bool forward)
{
   eraseLine();
   if (gTabCompleter)
   {
      mInputLine[mInputPos] = 0;
      U32 cursor = gTabCompleter(mInputLine, mInputPos, LineSize - 1, forward);
      mInputLine[LineSize - 1] = 0; // whatever the completer did, the line ends in the buffer
      mInputPos = U32(strnlen(mInputLine, LineSize - 1));
      if (cursor < mInputPos)
         mInputPos = cursor;
      mInputLine[mInputPos] = 0;
   }
   mEcho.append(mInputLine, mInputPos);
}

// Enter: the line goes to the game as a console event and, when not empty,
// into the history after the newest line (browsing does not move where new
// lines go, so no line is overwritten before its turn).
void WinConsole::submitLine()
{
   mEcho += '\n';
   mInputLine[mInputPos] = 0;
   ConsoleEvent event;
   event.setText(mInputLine);
   if (Game)
      Game->postEvent(event);
   if (mInputPos > 0)
   {
      std::memcpy(mHistory[mHistoryNext], mInputLine, mInputPos + 1);
      mHistoryNext = (mHistoryNext + 1) % HistorySize;
   }
   mHistoryIndex = mHistoryNext;
   mEcho += prompt();
   mInputPos = 0;
   mInputLine[0] = 0;
}
