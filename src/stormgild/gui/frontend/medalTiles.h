// What the two medal views share (the lobby's medals window, guiMedalsFrame.h,
// and the medals page of a player's information, lobby/social/guiInspectThaumarchMedals.h):
// the look of one medal tile (a 197 x 70 thin-framed purple box with the
// icon at the left, the title and the count at the right), its texts for an
// earned and a not-earned medal, and the tooltip a tile shows after 200 ms.
// Icon names come from the server and become picture paths under the
// medals folder only when they are plain file names; any other name shows
// no icon. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/coupling/playerDataMessages.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
class GuiResizableBox;

namespace MedalTile
{
constexpr S32 Width = 197;
constexpr S32 Height = 70;
constexpr S32 TooltipDelayMs = 200;
const Point2I IconAt(0, -2);
const Point2I IconSize(84, 70);

// The box pictures of a tile, set by name on the box.
void setBoxPictures(GuiResizableBox* box);
// The title and count controls, made as children of the tile.
GuiMLTextCtrl* makeTitle(GuiControl* tile);
GuiMLTextCtrl* makeCount(GuiControl* tile);

std::string earnedTitle(const GameServer::Medal& medal);
std::string notEarnedTitle(const GameServer::Medal& medal);
std::string countText(const GameServer::UserMedal& earned);
std::string earnedTooltip(const GameServer::Medal& medal);
std::string notEarnedTooltip(const GameServer::Medal& medal);
// "vexa/client/gui/lobby/images/inspect_th/medals/" + icon; empty for a
// name that is not a plain file name.
std::string iconPath(const std::string& icon);
std::string notEarnedIconPath();
// Loads the icon; a refused or missing picture leaves the handle empty.
void loadIcon(GFXTexHandle& icon, const std::string& path);
// Draws the icon stretched over the tile's icon rectangle.
void drawIcon(GFXTextureObject* icon, const Point2I& offset, const RectI& updateRect);
} // namespace MedalTile
} // namespace Thaumarchs
