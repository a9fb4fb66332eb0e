// WinConsole: the text console on the process's terminal. While enabled it
// shows every console line, keeping the line being typed under them, and
// reads keys without waiting for a line (non-canonical input): a history of
// 10 lines on the up and down arrows, backspace, tab completion (shift-tab
// backwards), and Enter posting the typed line as a ConsoleEvent, which the
// game evaluates as script.
//
// One instance (`WindowsConsole`) lives from Platform::init to
// Platform::shutdown; it is created disabled. Input is read only when the
// input side is a terminal; the terminal's settings are restored when the
// console is disabled or destroyed. Main thread only.
#pragma once

#include "platform/types.h"

#include <string>
#include <termios.h>

class WinConsole
{
public:
   // Line and history limits: a typed line holds at most LineSize - 1 bytes.
   static constexpr U32 LineSize = 512;
   static constexpr U32 HistorySize = 10;
   // Console output is cut to this many bytes per line.
   static constexpr U32 OutputSize = 4096;

   // Completes the word before cursorPos in buffer (zero-terminated, at most
   // maxResultLength bytes long afterwards) to the next or previous known
   // name; answers the new cursor position. The console installs one.
   typedef U32 (*TabCompleteFn)(char* buffer, U32 cursorPos, U32 maxResultLength, bool forward);
   static void setTabCompleter(TabCompleteFn completer);

   // Over the given descriptors (the standard input and output by default).
   explicit WinConsole(S32 inputFd = 0, S32 outputFd = 1);
   ~WinConsole();
   WinConsole(const WinConsole&) = delete;
   WinConsole& operator=(const WinConsole&) = delete;

   // Enabling sets the terminal title from $Con::WindowTitle, prints the
   // prompt $Con::Prompt and starts showing console lines.
   void enable(bool enabled);
   bool isEnabled() const { return mEnabled; }

   // Handles the keys waiting on the input; the echo is written at the end.
   void process();
   // Shows one console line above the typed line.
   void printLine(const char* line);

   const char* getInputLine() const { return mInputLine; }

private:
   enum Key
   {
      KeyNone,
      KeyChar,
      KeyUp,
      KeyDown,
      KeyBackspace,
      KeyTab,
      KeyShiftTab,
      KeyEnter,
   };

   Key decodeByte(U8 byte);
   void handleKey(Key key, char c);
   void historyUp();
   void historyDown();
   void complete(bool forward);
   void submitLine();
   void replaceLine(const char* text);
   void eraseLine();
   void writeOut(const char* data, size_t size);
   void startRawInput();
   void stopRawInput();

   S32 mInputFd;
   S32 mOutputFd;
   bool mEnabled = false;
   bool mRawInput = false;
   termios mSavedTerminal{};

   char mInputLine[LineSize] = {};
   U32 mInputPos = 0;
   char mHistory[HistorySize][LineSize] = {};
   U32 mHistoryIndex = 0; // the line the arrows show
   U32 mHistoryNext = 0;  // where the next submitted line goes

   char mEscape[8] = {}; // an escape sequence being read, after its ESC
   U32 mEscapeLength = 0;
   bool mInEscape = false;
   std::string mEcho; // what one process call echoes
};

// The process's text console; null outside Platform::init..shutdown.
extern WinConsole* WindowsConsole;
