#include "game/net/serverQuery.h"

void queryServersInit() {}
