// The panes the lobby frame builds whose own screens come later: the two
// island maps (the home
// island's information window, the match start window, the medals
// window, the lobby chat and the online window have their own headers,
// included here for the lobby frame). Each is registered for scripts under its class name, with the
// script parent the game uses, and offers the operations the lobby frame
// and its buttons call, so that every look-up by name and class finds what
// it expects; beyond that each is a plain control of its base class.
//
// The two island maps exist once each, made on first use (getInstance),
// named "IslandMap" and "PveIslandMap"; the lobby frame places them into
// its tab panes and they go with those panes. Both draw their 3D scenes
// (island/guiPveIslandCtrl.h, island/guiIslandCtrl.h).
#pragma once

#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/kit/guiBitmapTabbook.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/frontend/guiMedalsFrame.h"
#include "stormgild/gui/lobby/social/guiFriendsList.h"
#include "stormgild/gui/lobby/social/guiLobbyChat.h"
#include "stormgild/gui/lobby/social/guiOnlineWindow.h"
#include "stormgild/gui/lobby/island/guiIslandCtrl.h"
#include "stormgild/gui/lobby/panes/guiPatriaInfo.h"
#include "stormgild/gui/lobby/island/guiPveIslandCtrl.h"
#include "stormgild/gui/lobby/panes/guiPvpMatchInit.h"

#include <memory>
#include <string>

