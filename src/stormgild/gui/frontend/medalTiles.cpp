/*
 * Builds the controls, markup and icon of a medal tile with free functions; the caller keeps the
 * returned controls and the texture handle. Medal texts pass through neutraliseMLText before the
 * tags are put around them, so their own characters are not read as markup. An icon name goes
 * through iconPath, loadIcon and drawIcon in turn: a refused name becomes an empty path, then an
 * empty handle, which draws nothing.
 */
#include "stormgild/gui/frontend/medalTiles.h"

#include "gfx/gfxDevice.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs::MedalTile
{
namespace
{
const char* const kMedalFolder = "vexa/client/gui/lobby/images/inspect_th/medals/";

GuiMLTextCtrl* makeText(GuiControl* tile, const char* profile, const Point2I& at,
                        const Point2I& size)
{
   // The place and size are set before the control is handed over to become a child of the tile.
   auto* text = new GuiMLTextCtrl;
   text->resize(at, size);
   return buildScreenChild<GuiMLTextCtrl>(tile, text, nullptr, {{"profile", profile}});
}
} // namespace

void setBoxPictures(GuiResizableBox* box)
{
   static const std::pair<const char*, const char*> kPictures[] = {
       {"Corner_ll", "vexa/client/gui/images/thin_corner_ll"},
       {"Corner_lr", "vexa/client/gui/images/thin_corner_lr"},
       {"Corner_ur", "vexa/client/gui/images/thin_corner_ur"},
       {"Corner_ul", "vexa/client/gui/images/thin_corner_ul"},
       {"VertLine_l", "vexa/client/gui/images/thin_border_vert_l"},
       {"VertLine_r", "vexa/client/gui/images/thin_border_vert_r"},
       {"HorizLine_t", "vexa/client/gui/images/thin_border_horiz_t"},
       {"HorizLine_b", "vexa/client/gui/images/thin_border_horiz_b"},
       {"Background", "vexa/client/gui/images/innerbgpurple"},
   };
   for (const auto& [field, picture] : kPictures)
      setScreenField(box, field, picture);
}

GuiMLTextCtrl* makeTitle(GuiControl* tile)
{
   // Title and count both end at x 180 of the 197 wide tile (78 + 102 and 76 + 104), so their
   // centred texts line up within a pixel.
   return makeText(tile, "gui_profile_small_ml_text", Point2I(78, 8), Point2I(102, 20));
}

GuiMLTextCtrl* makeCount(GuiControl* tile)
{
   return makeText(tile, "gui_profile_medium_bl_ml_text", Point2I(76, 35), Point2I(104, 20));
}

std::string earnedTitle(const GameServer::Medal& medal)
{
   return "<color:9ed5ff><just:center>" + neutraliseMLText(medal.mFirstText);
}

std::string notEarnedTitle(const GameServer::Medal& medal)
{
   return "<color:808080><just:center>" + neutraliseMLText(medal.mFirstText);
}

std::string countText(const GameServer::UserMedal& earned)
{
   return "<color:efd783><just:center>x" + std::to_string(S32(earned.mThirdValue));
}

std::string earnedTooltip(const GameServer::Medal& medal)
{
   // The pushed style ends before the description, so the title's colour covers the title alone;
   // notEarnedTooltip can then append its red line without inheriting it.
   return "<spush><color:9ed5ff>" + neutraliseMLText(medal.mFirstText) + "\n<spop>" +
          neutraliseMLText(medal.mThirdText);
}

std::string notEarnedTooltip(const GameServer::Medal& medal)
{
   return earnedTooltip(medal) + "\n\n<color:ea3f3f>" + screenPhrase("medals_notearned");
}

std::string iconPath(const std::string& icon)
{
   return isPlainFileName(icon) ? kMedalFolder + icon : std::string();
}

std::string notEarnedIconPath()
{
   return std::string(kMedalFolder) + "No_medal";
}

void loadIcon(GFXTexHandle& icon, const std::string& path)
{
   // Dropped first, so that an empty path also removes the picture of an earlier medal.
   icon = nullptr;
   if (!path.empty())
      icon.setFromFile(path.c_str(), &GFXDefaultGUIProfile);
}

void drawIcon(GFXTextureObject* icon, const Point2I& offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !icon)
      return;
   // The icon starts 2 above the tile: for a tile at (100, 50) it covers x 100 to 184 and y 48 to
   // 118. The clip keeps it inside the area being redrawn.
   device->setClipRect(updateRect);
   device->drawBitmapSubRect(icon, RectI(offset + IconAt, IconSize),
                             RectI(Point2I(0, 0), icon->getPictureSize()));
}
} // namespace Thaumarchs::MedalTile
