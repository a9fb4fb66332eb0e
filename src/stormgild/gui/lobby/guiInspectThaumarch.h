// The two controls of a player's inspection that the information window's
// profile pages drive, in the plain form they have until the inspection's
// own screens come: GuiInspectThaumarchTitle, the title block of a profile
// page (the inspected player's name and the ignore button's caption), and
// GuiThaumarch3dView ("Thaumarch3dView"), the hero's 3D view, which keeps
// the hero it was given and draws nothing yet. Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
class UnitCustomizeData;
namespace Chat
{
struct User;
}
namespace GameServer
{
struct UserInfo;
}

class GuiThaumarch3dView : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiThaumarch3dView);

   // Shows that hero (keeps it).
   void setupFromPlayerInfo(const std::shared_ptr<UnitCustomizeData>& hero) { mHero = hero; }
   const std::shared_ptr<UnitCustomizeData>& getHero() const { return mHero; }

private:
   std::shared_ptr<UnitCustomizeData> mHero;
};

class GuiInspectThaumarchTitle : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiInspectThaumarchTitle);

   bool onAdd() override;
   void onRemove() override;

   // The player shown: the name (neutralised) goes into the title text.
   void setPlayer(bool isSelf, const std::shared_ptr<GameServer::UserInfo>& player,
                  const std::shared_ptr<Chat::User>& chatUser);
   // The ignore button's caption: "inspectthaumarch_unignore" while ignored,
   // else "inspectthaumarch_ignore".
   void setIgnored(bool ignored);
   // Follows whether the hero view "Thaumarch3dView" is shown.
   void syncWithHeroView();

   bool isSelf() const { return mSelf; }
   bool isIgnored() const { return mIgnored; }
   bool isHeroViewShown() const { return mHeroViewShown; }
   const std::string& getIgnoreCaption() const { return mIgnoreCaption; }
   GuiMLTextCtrl* getNameText() const { return mNameText; }

private:
   SimObjectPtr<GuiMLTextCtrl> mNameText;
   std::string mIgnoreCaption;
   bool mSelf = false;
   bool mIgnored = false;
   bool mHeroViewShown = false;
};
} // namespace Thaumarchs
