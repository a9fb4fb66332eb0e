// The mobs of a single-player territory in the territory pane: a vertical
// list (GuiTerritoryMobsContent) of rows (GuiTerritoryMobsObject), each a
// divider picture, alternately _01 and _02, with the mob's framed icon, its
// name in light blue and its description. Rows are built 96 high and take
// their real height (at least 48, else the description's + 21) when they
// wake; the list then stacks them again. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
class MobDescription;
}

class GuiTerritoryMobsObject : public GuiBitmapCtrl
{
public:
   typedef GuiBitmapCtrl Parent;
   DECLARE_CONOBJECT(GuiTerritoryMobsObject);

   static constexpr S32 MinHeight = 48;
   static constexpr S32 BelowDescription = 21;

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;

   void setMob(const std::string& name, const std::string& description,
               const std::string& iconName);

   GuiMLTextCtrl* getNameText() const { return mNameText; }
   GuiMLTextCtrl* getDescriptionText() const { return mDescriptionText; }
   GuiBitmapCtrl* getIcon() const { return mIcon; }

private:
   SimObjectPtr<GuiMLTextCtrl> mNameText;
   SimObjectPtr<GuiMLTextCtrl> mDescriptionText;
   SimObjectPtr<GuiBitmapCtrl> mIcon;
};

class GuiTerritoryMobsContent : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiTerritoryMobsContent);

   static constexpr S32 RowHeight = 96;

   // An empty list is 0 high.
   GuiTerritoryMobsContent() { mMinExtent.set(0, 0); }
   void onRemove() override;
   bool onWake() override;

   // One row per mob, in order; call once, after registration.
   void setMobs(const std::vector<std::shared_ptr<GameServer::MobDescription>>& mobs);
   const std::vector<SimObjectPtr<GuiTerritoryMobsObject>>& getRows() const { return mRows; }

private:
   std::vector<SimObjectPtr<GuiTerritoryMobsObject>> mRows;
};
} // namespace Thaumarchs
