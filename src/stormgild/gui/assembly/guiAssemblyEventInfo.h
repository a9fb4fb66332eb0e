// The assembly screen's event information (lower right pane): for a
// single-player mission its kind and name, the enemy's rating beside the
// player's and the mission's picture; for any other match the framed box
// alone. The mission's name comes from the game server and is shown as
// plain text; its picture only when it is an item icon of a plain file name
// below the mod paths. Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gui/kit/guiResizableBox.h"

namespace Thaumarchs
{
class GuiAssemblyEventInfoFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAssemblyEventInfoFrame);

   // Builds the three texts and fills them from the current match.
   bool onAdd() override;
   void onRemove() override;

   // The texts from the current match: a mission's information, or empty.
   void fill();
   // The texts of a mission's information.
   void showMission(const GameServer::MissionInfo& info);

   GuiMLTextCtrl* getTitleText() const { return mTitle; }
   GuiMLTextCtrl* getRatingsText() const { return mRatings; }
   GuiMLTextCtrl* getPictureText() const { return mPicture; }

private:
   SimObjectPtr<GuiMLTextCtrl> mTitle;
   SimObjectPtr<GuiMLTextCtrl> mRatings;
   SimObjectPtr<GuiMLTextCtrl> mPicture;
};
} // namespace Thaumarchs
