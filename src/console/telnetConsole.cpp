#include "console/telnetConsole.h"

void TelnetConsole::create() {}
void TelnetConsole::destroy() {}
void TelnetDebugger::create() {}
void TelnetDebugger::destroy() {}
