// The panes the lobby frame builds whose own screens come later: the two
// island maps, and the combat help button (the home
// island's information window, the match start window, the medals
// window, the lobby chat and the online window have their own headers,
// included here for the lobby frame). Each is registered for scripts under its class name, with the
// script parent the game uses, and offers the operations the lobby frame
// and its buttons call, so that every look-up by name and class finds what
// it expects; beyond that each is a plain control of its base class.
//
// The two island maps exist once each, made on first use (getInstance),
// named "IslandMap" and "PveIslandMap"; the lobby frame places them into
// its tab panes and they go with those panes. The home island's map draws
// its 3D scene (guiPveIslandCtrl.h); until the world map's 3D island comes,
// it fills its rectangle with the sea's colour.
#pragma once

#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/guiBitmapTabbook.h"
#include "stormgild/gui/guiExScrollCtrl.h"
#include "stormgild/gui/frontend/guiMedalsFrame.h"
#include "stormgild/gui/lobby/guiFriendsList.h"
#include "stormgild/gui/lobby/guiLobbyChat.h"
#include "stormgild/gui/lobby/guiOnlineWindow.h"
#include "stormgild/gui/lobby/guiPatriaInfo.h"
#include "stormgild/gui/lobby/guiPveIslandCtrl.h"
#include "stormgild/gui/lobby/guiPvpMatchInit.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
// What the two island maps share until their 3D scenes come: the sea.
class GuiIslandMapBase : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiIslandMapBase);

   // Drops the 3D scene.
   void clearScene() { ++mSceneClears; }
   U32 getSceneClears() const { return mSceneClears; }

   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   U32 mSceneClears = 0;
};

// The world map, "IslandMap".
class GuiIslandCtrl : public GuiIslandMapBase
{
public:
   typedef GuiIslandMapBase Parent;
   DECLARE_CONOBJECT(GuiIslandCtrl);

   // The one world map, made, registered and sized to the screen when
   // there is none; null when it cannot be made.
   static GuiIslandCtrl* getInstance();
   // The one world map, never made here.
   static GuiIslandCtrl* findInstance();
};

// The battle display's help button, "GUI_C_HelpButton".
class GuiCombatHelpButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiCombatHelpButton);
};
} // namespace Thaumarchs
