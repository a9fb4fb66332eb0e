// The single assertion entry of the engine. Every subsystem reports programmer
// errors through AssertFatal, AssertISV and AssertWarn; the installed handler
// logs to the console, asks the developer or ends the process (exit code 1).
// A warning is only logged. A fatal report ends the process unless the
// developer chooses Retry (offered for "Fatal" only), which stops in the
// debugger when one is attached and otherwise goes on. With the script
// variable $FP::DisableAsserts true, fatal reports end the process at once.
// While a report is being handled isProcessing is true and the game object
// dispatches no events.
// Any thread may raise an assertion; the handler itself is not locked.
#pragma once

#include "platform/types.h"

class PlatformAssert
{
public:
   enum Type
   {
      Unknown = 0,
      FatalISV = 1, // a fatal error the shipped client must still catch
      Fatal = 2,
      Warning = 3,
   };

   PlatformAssert() = default;
   virtual ~PlatformAssert() = default;

   // Shows a report. With retry, true means the developer chose Retry;
   // without, an OK box and false.
   virtual bool displayMessageBox(const char* title, const char* message, bool retry);
   // Handles one assertion; true when the process goes on (the caller then
   // stops in an attached debugger for fatal types).
   virtual bool process(Type type, const char* file, U32 line, const char* message);

   // Entry of every assertion. Without an installed handler the report goes to
   // the standard output and the result is true.
   static bool raise(Type type, const char* file, U32 line, const char* message);
   static bool isProcessing();

   // Installs the default handler unless one is installed; `destroy` removes it.
   static void create(PlatformAssert* handler = nullptr);
   static void destroy();
   static PlatformAssert* get();

   static const char* typeName(Type type);

protected:
   // Whether reports go to the console as well (the console is running).
   virtual bool isConsoleActive() const;

   bool mProcessing = false;
};

// Stops in an attached debugger; does nothing when no debugger is attached.
namespace Platform
{
void debugBreak();
bool isDebuggerAttached();
} // namespace Platform

#define THAUM_ASSERT_IMPL(type, cond, msg)                                                         \
   do                                                                                              \
   {                                                                                               \
      if (!(cond) && PlatformAssert::raise(type, __FILE__, __LINE__, msg))                         \
         Platform::debugBreak();                                                                   \
   } while (0)

#define AssertFatal(cond, msg) THAUM_ASSERT_IMPL(PlatformAssert::Fatal, cond, msg)
#define AssertISV(cond, msg) THAUM_ASSERT_IMPL(PlatformAssert::FatalISV, cond, msg)
#define AssertWarn(cond, msg)                                                                      \
   do                                                                                              \
   {                                                                                               \
      if (!(cond))                                                                                 \
         PlatformAssert::raise(PlatformAssert::Warning, __FILE__, __LINE__, msg);                  \
   } while (0)
