// The script debugger: a remote tool connected over TCP sets breakpoints,
// steps through script code, reads the call stack and evaluates expressions,
// one text command per line (protocol version 2, "$dbgVersion").
//
// One client at a time, on 127.0.0.1 alone, after the password (see
// telnetConsole.h for what both remote services guard against). The main
// loop runs `process` once per pass; the interpreter tells the debugger when
// frames are entered and left and when an armed line is reached
// (`executionStopped`), and the code blocks when one is loaded or goes. A
// break holds the main thread, polling the client every 10 ms, until the
// client lets the program go on or goes away.
//
// Commands (reply in quotes; lines end in "\r\n" unless noted):
//   the password           "PASS Connected." or "PASS WrongPassword." (closed)
//   CEVAL text             the main loop evaluates the text later
//   BRKSET file line clear passCount condition
//                          may send "BRKMOV file line newLine" / "BRKCLR file line"
//   BRKCLR file line, BRKCLRALL, BRKNEXT, CONTINUE, STEPIN, STEPOVER, STEPOUT
//   EVAL tag frame expr    "EVALOUT tag value" ("\"\"" for an empty value)
//   FILELIST               "FILELISTOUT name name ..."
//   BREAKLIST file         "BREAKLISTOUT file pairs skipped present ...", or
//                          "DBGERR No Such file!" (without line end)
//   BRKVARSET, BRKVARCLR   only answered; anything else "DBGERR Invalid command!"
// On its own: "BREAK file line function ..." per frame from the innermost,
// "COUT line" for every console line.
#pragma once

#include "console/telnetConsole.h"

#include <string>
#include <vector>

class CodeBlock;

class TelnetDebugger
{
public:
   enum State : U32
   {
      NotConnected = 0,
      PasswordWait = 1,
      Initialize = 2, // holding the waiting program until "CONTINUE"
      Connected = 3,
   };
   static constexpr U32 LineBufferSize = 2048;
   // How long dbgSetParameters waits for a client at most (milliseconds).
   static constexpr U32 WaitLimit = 30000;
   // Buffers full a step reads at most.
   static constexpr U32 MaxReadsPerStep = 8;
   // Breakpoints a client may hold at once.
   static constexpr U32 MaxBreakpoints = 1024;

   static void create();
   static void destroy();

   TelnetDebugger();
   virtual ~TelnetDebugger();
   TelnetDebugger(const TelnetDebugger&) = delete;
   TelnetDebugger& operator=(const TelnetDebugger&) = delete;

   // The script function dbgSetParameters. With waitForClient it runs the
   // per-frame step every 10 ms until a client is connected, for
   // WaitLimit milliseconds of Platform::getTickCount at most.
   void setParameters(S32 port, const char* password, bool waitForClient);
   // The per-frame step: accepts a client and reads its commands.
   void process();
   // Takes a connected socket as the client (awaiting the password).
   void adoptClient(U32 socket);

   // --- hooks ---
   void addCodeBlock(CodeBlock* block);
   void removeCodeBlock(CodeBlock* block);
   void pushStackFrame();
   void popStackFrame();
   // The interpreter reached an armed line.
   virtual void executionStopped(CodeBlock* block, U32 line);

   U32 getState() const { return mState; }
   U32 getListenSocket() const { return mListenSocket; }
   U32 getBreakpointCount() const { return U32(mBreakpoints.size()); }

private:
   struct Breakpoint
   {
      std::string fileName;
      CodeBlock* code;
      U32 line;
      S32 passCount;
      S32 hitCount;
      std::string condition;
      bool clearOnHit;
   };

   static void consume(U32 level, const char* line);
   void closeListener();
   void setState(U32 state);
   void send(const char* text);
   void sendf(const char* format, ...) __attribute__((format(printf, 2, 3)));
   void disconnect();
   void checkDebugRecv();
   void processLineBuffer();
   void processLine(char* line, U32 length);
   bool processCommand(const char* line);
   bool processBreakpointCommand(const char* line);
   void checkPassword(const char* line, U32 length);

   // Breakpoints.
   Breakpoint* findBreakpoint(const char* fileName, U32 line);
   void setBreakpoint(const char* fileName, U32 line, bool clear, S32 passCount,
                      const char* condition);
   void removeBreakpoint(const char* fileName, U32 line);
   void removeAllBreakpoints();
   // Places bp in its block by the first recorded line at or after its line:
   // false when it is dropped ("BRKCLR" sent).
   bool placeBreakpoint(Breakpoint& bp, CodeBlock* block);
   void setBreakOnNextStatement(bool on);
   U32 frameCount() const;

   // Breaks and stepping.
   void breakProcess();
   void sendBreak();
   void evaluateExpression(const char* tag, S32 frame, const char* expression);
   void continueExecution();
   void stepIn();
   void stepOver();
   void stepOut();
   void sendFileList();
   void sendBreakList(const char* fileName);

   U32 mListenSocket;
   U32 mClientSocket;
   S32 mListenPort = -1;
   Telnet::Password mPassword = {};
   U32 mState = NotConnected;
   char mLineBuffer[LineBufferSize];
   U32 mCurPos = 0;
   std::vector<Breakpoint> mBreakpoints; // the newest first
   bool mWaitForClient = false;
   bool mProgramPaused = false;
   bool mBreakOnNextStatement = false;
   S32 mStackPopBreakIndex = -1;
};

extern TelnetDebugger* TelDebugger;
