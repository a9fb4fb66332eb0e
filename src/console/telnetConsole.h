// The telnet console and the telnet script debugger: remote script access over
// TCP, created by the library start-up and destroyed by its shutdown.
#pragma once

namespace TelnetConsole
{
void create();
void destroy();
} // namespace TelnetConsole

namespace TelnetDebugger
{
void create();
void destroy();
} // namespace TelnetDebugger
