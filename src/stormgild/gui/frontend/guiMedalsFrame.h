// GuiMedalsFrame: the lobby's medals window, "GUI_L_Medals", on the medals
// tab. Over a full-screen background a centred tab book holds two pages:
// the era page with a section for the current era (every era medal of the
// catalogue, the earned ones lit) and one section for each earlier era in
// which the player earned era medals (only those), and the eternal page
// with one timeless section of every eternal medal, the earned ones lit.
// Each section (GuiMedalsContent::addSection) is a collapsible header over
// a grid of tiles (GuiMedalsCollection), three to a row; a tile is a
// GuiMedalObject. The window asks the server for the player's medals once,
// when it is added; the answer (MedalsScreen) builds the sections. Which
// page an earned medal lights is decided by the medal's kind in the
// catalogue. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "platform/iTickable.h"
#include "stormgild/gameserver/coupling/lobbyScreens.h"
#include "stormgild/gameserver/coupling/playerDataMessages.h"
#include "stormgild/gui/kit/guiCollapseCtrl.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/kit/guiResizableTabbook.h"
#include "stormgild/gui/tooltips/scheduledTooltip.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiMedalObject : public GuiResizableBox, public ITickable
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiMedalObject);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void interpolate(F32) override {}
   void tick() override;
   void advanceFrame(F32) override {}

   // Shows the medal as not earned.
   void setMedal(const std::shared_ptr<GameServer::Medal>& medal);
   // Shows it earned, with the user medal's count.
   void setEarned(const std::shared_ptr<GameServer::UserMedal>& earned);
   void setTooltipText(const std::string& text);

   const std::shared_ptr<GameServer::Medal>& getMedal() const { return mMedal; }
   bool isEarned() const { return mEarned; }
   GuiMLTextCtrl* getTitleText() const { return mTitleText; }
   GuiMLTextCtrl* getCountText() const { return mCountText; }
   GFXTextureObject* getIcon() const { return mIcon; }
   ScheduledTooltip* getTooltip() const { return mTooltip.get(); }

private:
   GFXTexHandle mIcon;
   SimObjectPtr<GuiMLTextCtrl> mTitleText;
   SimObjectPtr<GuiMLTextCtrl> mCountText;
   std::shared_ptr<GameServer::Medal> mMedal;
   bool mEarned = false;
   std::shared_ptr<ScheduledTooltip> mTooltip;
};

class GuiMedalsCollection : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiMedalsCollection);

   static constexpr S32 Margin = 8;
   static constexpr S32 PerRow = 3;

   void onRemove() override;
   void addMedal(const std::shared_ptr<GameServer::Medal>& medal);
   void layoutTiles();
   void applyEarned(const std::shared_ptr<GameServer::UserMedal>& earned);
   void removeUnearned();
   const std::vector<SimObjectPtr<GuiMedalObject>>& getTiles() const { return mTiles; }

private:
   std::vector<SimObjectPtr<GuiMedalObject>> mTiles;
};

class GuiMedalsContent : public GuiExScrollCtrl
{
public:
   typedef GuiExScrollCtrl Parent;
   DECLARE_CONOBJECT(GuiMedalsContent);

   struct MedalSection
   {
      SimObjectPtr<GuiCollapseCtrl> collapse;
      SimObjectPtr<GuiMedalsCollection> collection;
   };

   bool onAdd() override;
   void onRemove() override;

   void addSection(const std::string& title, S32 key);
   void addMedalToAllSections(const std::shared_ptr<GameServer::Medal>& medal);
   // Lights the medal in the section of that key.
   void applyEarned(const std::shared_ptr<GameServer::UserMedal>& earned, S32 key);
   void removeUnearnedExcept(S32 key);

   const std::map<S32, MedalSection>& getSections() const { return mSections; }
   GuiExScrollDummy* getInner() const { return mInner; }

private:
   SimObjectPtr<GuiExScrollDummy> mInner;
   std::map<S32, MedalSection> mSections;
};

class GuiMedalsFrame : public GuiControl, public GameServer::MedalsScreen
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiMedalsFrame);

   static constexpr S32 TabBookWidth = 658;
   static constexpr S32 TabBookHeight = 480;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // MedalsScreen.
   void showUserMedals(const GameServer::UserMedalList& medals, U32 currentEra) override
   {
      setUserMedals(medals.mMedals, S32(currentEra));
   }
   void setUserMedals(const std::vector<std::shared_ptr<GameServer::UserMedal>>& medals,
                      S32 currentEra);
   void centerTabBook();
   // The window covers the screen; the tab book sits in its middle.
   void layout();

   GuiResizableTabbook* getTabBook() const { return mTabBook; }
   GuiMLTextCtrl* getHelpText() const { return mHelpText; }
   GuiMedalsContent* getEraContent() const { return mEraContent; }
   GuiMedalsContent* getEternalContent() const { return mEternalContent; }

private:
   GFXTexHandle mBackground;
   SimObjectPtr<GuiResizableTabbook> mTabBook;
   SimObjectPtr<GuiMLTextCtrl> mHelpText;
   SimObjectPtr<GuiMedalsContent> mEraContent;
   SimObjectPtr<GuiMedalsContent> mEternalContent;
};
} // namespace Thaumarchs
