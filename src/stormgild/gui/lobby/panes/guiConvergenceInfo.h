// GuiConvergenceInfo: the convergence page of the home island's information
// window, "GUI_L_CVInfo": a caption, the convergence's name, its members
// with one role icon each (archmage before chancellor before warlord), and
// its conquest status (territories claimed against the cap, the territory
// and warlord bonuses). Everything comes from the world map registered as
// "BattleMap": the page fills itself the first time it is refreshed after
// the map holds a membership notification; the status rows
// (GuiConquestStatus, "GUI_L_ConquestStatus") follow every territory-cap
// notification. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"
#include "stormgild/gameserver/worldMap/battleMapMessage.h"
#include "stormgild/gui/kit/guiCollapseCtrl.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"

#include <map>
#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiCVMember : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiCVMember);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void setMember(const GameServer::ConvergenceMembershipNotification::Member& member);
   // The role whose icon the row shows: "archmage", "chancellor",
   // "warlord" or "".
   const std::string& getShownRole() const { return mShownRole; }
   GuiMLTextCtrl* getNameText() const { return mNameText; }

private:
   std::string mMemberName;
   bool mChancellor = false;
   bool mArchmage = false;
   bool mWarlord = false;
   std::string mShownRole;
   GFXTexHandle mWarlordIcon;
   GFXTexHandle mChancellorIcon;
   GFXTexHandle mArchmageIcon;
   SimObjectPtr<GuiMLTextCtrl> mNameText;
};

class GuiCVMembers : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiCVMembers);

   void onRemove() override;
   void addMember(const GameServer::ConvergenceMembershipNotification::Member& member);
   void clearMembers();
   const std::vector<SimObjectPtr<GuiCVMember>>& getRows() const { return mRows; }

private:
   std::vector<SimObjectPtr<GuiCVMember>> mRows;
};

class GuiConquestStatus : public GuiControl, public GameServer::ConquestStatusScreen
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiConquestStatus);

   void onRemove() override;
   // Rewrites the rows from the world map's territory-cap notification.
   void update() override;
   void setRow(const std::string& key, const std::string& label, const std::string& value);
   GuiMLTextCtrl* findRow(const std::string& key) const;
   size_t getRowCount() const { return mRows.size(); }

private:
   std::map<std::string, SimObjectPtr<GuiMLTextCtrl>> mRows;
};

class GuiConvergenceInfo : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiConvergenceInfo);

   bool onAdd() override;
   void onRemove() override;

   // Fills the page the first time it finds the membership notification.
   void refresh();

   GuiMLTextCtrl* getHeader() const { return mHeader; }
   GuiCVMembers* getMembers() const { return mMembers; }
   GuiConquestStatus* getStatus() const { return mStatus; }
   bool isRefreshed() const { return mRefreshed; }

private:
   SimObjectPtr<GuiExScrollCtrl> mScroll;
   SimObjectPtr<GuiExScrollDummy> mContent;
   SimObjectPtr<GuiCollapseCtrl> mMembersSection;
   SimObjectPtr<GuiCVMembers> mMembers;
   SimObjectPtr<GuiCollapseCtrl> mStatusSection;
   SimObjectPtr<GuiConquestStatus> mStatus;
   SimObjectPtr<GuiMLTextCtrl> mCaption;
   SimObjectPtr<GuiMLTextCtrl> mHeader;
   bool mRefreshed = false;
};
} // namespace Thaumarchs
