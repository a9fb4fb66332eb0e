// Server queries and master-server heartbeats.
#pragma once

// Registers the master-server script variables (game start-up).
void queryServersInit();
