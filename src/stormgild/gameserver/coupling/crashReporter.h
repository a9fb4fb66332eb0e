// CrashReporter: what the game does when the process guard catches a fatal
// signal. It runs inside the signal handler, on whichever thread failed, so
// it may only use async-signal-safe calls.
//
// It wipes the stored credentials, writes the minidump "Thaumarchs.dmp" into
// the working directory (CrashDump) and, when a player name is set, starts
// the report program "vexa/system/debug/crashreport_<language>" with the
// four arguments
//   --dumpfile=Thaumarchs.dmp --username=<name> --hostname=<address> --port=<port>
// as an argument vector (no shell sees them). The vector is prepared on the
// main thread (prepareReport) from $Pref::Player::Name,
// $Pref::CrashReport::IP, $Pref::CrashReport::Port and the phrase table's
// language, since none of those can be read inside a signal handler. The
// failing thread never logs out of a server: it talks to no one.
#pragma once

#include "platform/types.h"

namespace Thaumarchs
{
namespace CrashReporter
{
// Hands the reporter to the process guard; the two objects (the game object
// of the main loop and the network interface) are copied into the dump.
void install(const void* gameObject, U32 gameObjectSize, const void* netInterface,
             U32 netInterfaceSize);
// Takes the report program's path and arguments from the settings. Main
// thread, once the console runs; the main loop calls it every pass.
void prepareReport();
// Wipes the credentials, writes the dump and starts the report; called by
// the guard with the signal number.
void handleException(S32 signal);
// Writes "Thaumarchs.dmp" and, with a player name, starts the report
// program: 1 after a dump was written, 0 when none could be (then nothing
// more happens: the failing thread logs out of no server).
S32 writeCrashDump(S32 signal);
// The engine's checksum of the file directory + "/" + name, from all bits
// set; 0 when it cannot be opened.
U32 fileChecksum(const char* directory, const char* name);
} // namespace CrashReporter
} // namespace Thaumarchs
