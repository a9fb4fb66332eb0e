// GuiCityInfo: the player's home city in the territory pane,
// "GUI_L_CityInfo": a section with the five resource stocks (wood, stone,
// metal, soul shards, gnosis), each with its icon, and a section with the
// castle's text. The amounts come from the army headquarters the
// connection controller holds; the pane reads them when it wakes, when a
// section opens or closes, and when update is called (after a dissolve
// changed soul shards and gnosis). It keeps the scroll content around it
// 64 pixels taller than itself. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/guiCollapseCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"

#include <string>

namespace Thaumarchs
{
class GuiCityInfoContent : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiCityInfoContent);

   enum Resource
   {
      Wood,
      Stone,
      Metal,
      SoulShards,
      Gnosis,
      ResourceCount,
   };

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   void setAmounts(S32 wood, S32 stone, S32 metal, S32 soulShards, F32 gnosis);
   // The cell of a resource: its icon's top left, its text 32, 6 further.
   Point2I cellOf(Resource resource) const;
   GuiMLTextCtrl* getAmountText(Resource resource) const { return mAmounts[resource]; }
   GuiMLTextCtrl* getTitle() const { return mTitle; }

   S32 mRowStep = 25;
   Point2I mColumn1{24, 24};
   Point2I mColumn2{104, 32};

private:
   SimObjectPtr<GuiMLTextCtrl> mTitle;
   SimObjectPtr<GuiMLTextCtrl> mAmounts[ResourceCount];
   GFXTexHandle mIcons[ResourceCount];
};

class GuiCityInfo : public GuiExScrollDummy
{
public:
   typedef GuiExScrollDummy Parent;
   DECLARE_CONOBJECT(GuiCityInfo);

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onChildResized(GuiControl* child) override;

   // Reads the army headquarters again; nothing without one.
   void update();

   GuiCollapseCtrl* getCitySection() const { return mCitySection; }
   GuiCollapseCtrl* getCastleSection() const { return mCastleSection; }
   GuiCityInfoContent* getResources() const { return mResources; }
   GuiMLTextCtrl* getCastleText() const { return mCastleText; }

private:
   void growParent();
   void updateParts();

   SimObjectPtr<GuiCollapseCtrl> mCitySection;
   SimObjectPtr<GuiCollapseCtrl> mCastleSection;
   SimObjectPtr<GuiMLTextCtrl> mCastleText;
   SimObjectPtr<GuiCityInfoContent> mResources;
   // Set while update() runs: laying the castle text out resizes it, which
   // calls back into update() through onChildResized.
   bool mUpdating = false;
};

// The gnosis amount as the pane writes it: raised to the next whole number,
// at most six significant digits ("13", "2.5e+06").
std::string cityGnosisText(F32 gnosis);
} // namespace Thaumarchs
