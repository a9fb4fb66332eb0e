// GuiBuffCtrl: the modifiers acting on the selected squad, as two rows of
// small icons in the combat main panel: beneficial ones (buffs) above,
// harmful ones (debuffs) below, each with the modifier's description as its
// tooltip. A horizontal scroll view over one content control that holds the
// icons. It follows its squad by itself: every draw compares the icons with
// the squad's active modifiers (modifiers of equipped items get none), so a
// change shows from the next frame on.
//
// Layout: both rows start at x 7, buffs at y 0, debuffs at y 26; icons are
// 25 x 25 with a gap of 8. The content is as wide as the longer row and 10
// pixels less high than the control.
//
// Ghosts and scripts delete squads at any time: the squad is held by a safe
// pointer, icons and content likewise. Main thread only.
#pragma once

#include "gui/controls/guiScrollCtrl.h"
#include "stormgild/gui/tooltips/guiTooltipCarriers.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <deque>
#include <memory>
#include <string>

namespace Thaumarchs
{
namespace GameServer
{
class Modifier;
}

class GuiBuffCtrl : public GuiScrollCtrl
{
public:
   typedef GuiScrollCtrl Parent;

   static constexpr S32 IconSpacing = 8;
   static constexpr S32 IconSize = 25;
   static constexpr S32 RowStartX = 7;
   // The folder of the modifiers' icons.
   static constexpr const char* IconPrefix = "vexa/data/icons/items/";

   // One icon and the modifier it stands for (compared by identity).
   struct IconEntry
   {
      std::shared_ptr<GameServer::Modifier> modifier;
      SimObjectPtr<GuiBitmapWithTooltip> icon;
   };

   DECLARE_CONOBJECT(GuiBuffCtrl);

   // Adds an icon to the buff (debuff) row. A passive buff gets the passive
   // frame and a grey note in its tooltip.
   void addBuff(const std::string& bitmap, const std::shared_ptr<GameServer::Modifier>& modifier,
                bool passive);
   void addDebuff(const std::string& bitmap, const std::shared_ptr<GameServer::Modifier>& modifier);
   // Deletes every icon and the content; the squad stays.
   void clear();
   // Brings the icons in line with the squad's active modifiers.
   void syncWithSquad();
   void layoutIcons();

   // The squad followed (null: none).
   void setSquad(Squad* squad);
   Squad* getSquad() const;

   void onRemove() override;
   // Draws as a scroll view, then follows the squad.
   void onRender(Point2I offset, const RectI& updateRect) override;
   // The wheel scrolls sideways: a line, or a page with a Ctrl key held.
   bool onMouseWheelUp(const GuiEventInfo& event) override;
   bool onMouseWheelDown(const GuiEventInfo& event) override;

   GuiControl* getContent() const { return mContent; }
   const std::deque<IconEntry>& getBuffs() const { return mBuffs; }
   const std::deque<IconEntry>& getDebuffs() const { return mDebuffs; }

private:
   GuiBitmapWithTooltip* addIcon(const std::string& bitmap, bool buff, bool passive);
   // Removes the entries whose modifier the squad no longer has with that
   // benefit; true when any went.
   bool dropStale(std::deque<IconEntry>& entries, bool beneficial, Squad& squad);

   SimObjectPtr<GuiControl> mContent;
   std::deque<IconEntry> mBuffs;
   std::deque<IconEntry> mDebuffs;
   SimObjectPtr<Squad> mSquad;
};
} // namespace Thaumarchs
