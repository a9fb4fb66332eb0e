// The medals page of a player's information, "GuiInspectThaumarchMedals":
// the inspected player's earned medals in collapsible sections, one for all
// time (eternal medals, and era medals of era 0) and one per era, each a
// column of medal tiles (MedalInstance). setMedals rebuilds the page from
// the player information's list; medals missing from the catalogue and
// medals of unknown kinds show no tile. When a section opens or closes the
// page restacks and tells its owner. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/coupling/playerDataMessages.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/kit/guiCollapseCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/tooltips/scheduledTooltip.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class MedalInstance : public GuiControl
{
public:
   typedef GuiControl Parent;

   MedalInstance();
   ~MedalInstance() override;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   virtual void onTimerTick();

   void setMedal(const std::shared_ptr<GameServer::UserMedal>& earned,
                 const std::shared_ptr<GameServer::Medal>& medal);
   void setTooltipText(const std::string& text);

   GuiMLTextCtrl* getTitleText() const { return mTitleText; }
   GuiMLTextCtrl* getCountText() const { return mCountText; }
   GFXTextureObject* getIcon() const { return mIcon; }
   ScheduledTooltip* getTooltip() const { return mTooltip.get(); }

private:
   SimObjectPtr<GuiMLTextCtrl> mTitleText;
   SimObjectPtr<GuiMLTextCtrl> mCountText;
   GFXTexHandle mIcon;
   SimObjectPtr<GuiResizableBox> mBox;
   std::unique_ptr<ScheduledTooltip> mTooltip;
   std::shared_ptr<CallbackTimer> mTimer;
};

class GuiInspectThaumarchMedals : public GuiExScrollDummy
{
public:
   typedef GuiExScrollDummy Parent;
   DECLARE_CONOBJECT(GuiInspectThaumarchMedals);

   struct PlayerMedalSection
   {
      SimObjectPtr<GuiCollapseCtrl> collapse;
      SimObjectPtr<GuiExScrollDummy> content;
   };

   void onRemove() override;
   void onChildResized(GuiControl* child) override;

   void setMedals(const std::vector<std::shared_ptr<GameServer::UserMedal>>& medals);
   void clearSections();
   void addGlobalMedal(const std::shared_ptr<GameServer::UserMedal>& earned,
                       const std::shared_ptr<GameServer::Medal>& medal);
   void addEraMedal(const std::shared_ptr<GameServer::UserMedal>& earned,
                    const std::shared_ptr<GameServer::Medal>& medal);

   const std::map<S32, PlayerMedalSection>& getSections() const { return mSections; }

   SimObjectPtr<GuiControl> mOwner;

private:
   void addTile(S32 key, const std::shared_ptr<GameServer::UserMedal>& earned,
                const std::shared_ptr<GameServer::Medal>& medal);

   std::map<S32, PlayerMedalSection> mSections;
};
} // namespace Thaumarchs
