// The connection test behind "-conntest": the update, chat, game-server and
// port connections, reported in a message box titled "Connection test".
#pragma once

namespace Thaumarchs
{
void runConnectionTest(bool quiet);
} // namespace Thaumarchs
