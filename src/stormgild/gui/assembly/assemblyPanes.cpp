/*
 * Resolves what the assembly panes show from the current match: squads by unit id, item types,
 * pictures and tooltip text, and provides the cell that displays one item. An item leads through
 * its type id to the match's item type, whose icon name becomes a checked path and then a texture.
 * A lookup that fails on the way yields null or an empty string, which ends as an empty picture
 * rather than an error.
 */
#include "stormgild/gui/assembly/assemblyPanes.h"

#include "core/resManager.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs::AssemblyPanes
{
GameServer::Match* currentMatch()
{
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::getInstance();
   return coupling ? coupling->getMatch() : nullptr;
}

SquadPtr findAssemblySquad(S32 unitId)
{
   GameServer::Match* match = currentMatch();
   UnitPool* pool = match ? match->getLocalUnitPool() : nullptr;
   if (!pool)
      return nullptr;
   for (const SquadPtr& squad : pool->mAssemblyUnits)
      if (squad && S32(squad->getUnitId()) == unitId)
         return squad;
   return nullptr;
}

const GameServer::EquippedItem* itemTypeOf(const GameServer::InventoryItem* item)
{
   GameServer::Match* match = currentMatch();
   return item && match ? match->findItem(item->typeId) : nullptr;
}

std::string serverPicture(const char* folder, const std::string& name)
{
   const std::string path = folder + name;
   // The name is checked before the resource manager is asked, and a missing manager also refuses
   // the picture.
   if (!isPlainFileName(name) || !ResourceManager || !ResourceManager->isBelowModPath(path.c_str()))
      return "";
   return path;
}

std::string itemPicture(const GameServer::InventoryItem* item)
{
   const GameServer::EquippedItem* type = itemTypeOf(item);
   return type ? serverPicture("vexa/data/icons/items/", type->getIcon()) : "";
}

std::string itemTooltipText(const GameServer::InventoryItem* item)
{
   if (!item)
      return "Empty slot";
   GameServer::Match* match = currentMatch();
   const GameServer::EquippedItem* type = itemTypeOf(item);
   if (!type)
      return "";
   // A type is found only through a match, so match is not null from here on.
   std::string text;
   for (S32 id : type->getModifierIds())
      if (std::shared_ptr<GameServer::Modifier> modifier = match->findModifier(id))
      {
         modifier->buildDescription(match, true);
         text += modifier->getFullText();
      }
   if (GameServer::Ability* ability = match->findAbility(type->getAbilityId()))
   {
      ability->resolveModifiers(*match);
      text += ability->buildDescription(match, true);
   }
   return text;
}

bool HoverTooltip::show(const std::string& text)
{
   // An earlier tooltip goes first, so a second show replaces it instead of adding another.
   hide();
   auto* screen = dynamic_cast<GuiControl*>(Sim::findObject("GUI_Assembly"));
   if (!screen)
      return false;
   auto* tooltip = new GuiTooltip;
   tooltip->setPosition(Point2I(-5000, -5000));
   tooltip->useThinFrame();
   mTooltip = buildScreenChild(
       screen, tooltip, nullptr,
       {{"profile", "gui_profile_tooltip"}, {"textprofile", "gui_profile_small_ml_text"}});
   // Building may run scripts that delete the tooltip, so the member is read again, here and for
   // the answer.
   if (GuiTooltip* shown = mTooltip)
      shown->setText(text.c_str());
   return mTooltip != nullptr;
}

void HoverTooltip::moveTo(const Point2I& point)
{
   if (GuiTooltip* tooltip = mTooltip)
      tooltip->setPosition(point);
}

void HoverTooltip::hide()
{
   deleteScreenChild(mTooltip);
}

void loadPicture(GFXTexHandle& texture, const std::string& picture)
{
   // Emptied first, so an empty name does not leave the previous picture in place.
   texture = nullptr;
   if (!picture.empty())
      texture.setFromFile(picture.c_str(), &GFXDefaultGUIProfile);
}

Point2I tooltipPointAtCursor()
{
   if (!Canvas)
      return Point2I(40, 40);
   const Point2F cursor = Canvas->getCursorPos();
   // A cursor at (100.7, 59.9) gives (140, 99). The fallback above equals the result for a cursor
   // at the origin.
   return Point2I(S32(cursor.x) + 40, S32(cursor.y) + 40);
}
} // namespace Thaumarchs::AssemblyPanes

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(AssemblyItemCell);

bool AssemblyItemCell::onAdd()
{
   if (!Parent::onAdd())
      return false;
   holdItem(nullptr);
   AssemblyPanes::loadPicture(mFrame, "vexa/client/gui/precautions/precaution_button_frame_default");
   return true;
}

void AssemblyItemCell::onRemove()
{
   mTooltip.hide();
   mFrame = nullptr;
   holdItem(nullptr);
   Parent::onRemove();
}

void AssemblyItemCell::holdItem(const AssemblyPanes::ItemPtr& item)
{
   // The picture is looked up once, with the match of this moment. A null item gives an empty path
   // and so clears the icon.
   mItem = item;
   AssemblyPanes::loadPicture(mIcon, AssemblyPanes::itemPicture(item.get()));
}

void AssemblyItemCell::drawCell(const Point2I& offset, GFXTextureObject* overlay)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // The device tints bitmaps with this colour, so a tint left by an earlier control is reset
   // before the layers go down back to front: frame, picture, overlay.
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   for (GFXTextureObject* texture : {mFrame.get(), mIcon.get(), overlay})
      if (texture)
         device->drawBitmapAt(texture, offset);
}
} // namespace Thaumarchs
