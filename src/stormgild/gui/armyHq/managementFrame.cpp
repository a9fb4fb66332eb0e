// The management frame itself: its field, life, drawing and entry points;
// its panes and their layout are in managementFramePanes.cpp.
#include "stormgild/gui/armyHq/managementFrame.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(ManagementFrame);

using ArmyHqPanes::findPane;

namespace
{
// The words a script can give the ManagementType field, each with the mode it stands for.
const EnumTable::Enums kManagementTypes[] = {
    {ManagementFrame::Customization, "customization"},
    {ManagementFrame::Army, "army"},
    {ManagementFrame::Assembly, "assembly"},
};
const EnumTable kManagementTypeTable = {3, kManagementTypes};
// The table's count is written by hand, so an entry added without raising it stops the build here
// instead of being ignored at run time.
static_assert(std::size(kManagementTypes) == 3);

const char* const kBackgroundPicture = "vexa/client/gui/lobby/images/armyhq/background.png";

const char* customizationErrorPhrase(S32 code)
{
   switch (code)
   {
   case 2: return "customize_avatarinvalid";
   case 3: return "customize_avatarinuse";
   case 4: return "customize_failed";
   default: return "customize_missing";
   }
}
} // namespace

// A frame made without a type shows the army headquarters.
ManagementFrame::ManagementFrame() = default;

ManagementFrame::~ManagementFrame()
{
   mBackground = nullptr;
}

void ManagementFrame::registerFields()
{
   Parent::registerFields();
   // onAdd reads this value once to choose the panes. Setting it on a registered frame builds
   // nothing by itself.
   addField("ManagementType", TypeEnum, Offset(mManagementType, ManagementFrame), 1,
            &kManagementTypeTable);
}

// --- life ----------------------------------------------------------------------------------------

bool ManagementFrame::onAdd()
{
   SimObjectPtr<ManagementFrame> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   mBackground.setFromFile(kBackgroundPicture, &GFXDefaultGUIProfile);
   switch (mManagementType)
   {
   case Customization: buildCustomizationPanes(); break;
   case Army: buildArmyPanes(); break;
   // Assembly and any unlisted value end here. Only this mode is filled at once from the army
   // data; the army mode waits for a later refreshFromArmyHq. Building may delete the frame, hence
   // the test before the refresh.
   default:
      buildAssemblyPanes();
      if (self)
         refreshFromArmyHq();
      break;
   }
   return true;
}

void ManagementFrame::onRemove()
{
   deleteScreenChild(mLeftPane);
   deleteScreenChild(mCaption);
   // The result is ignored because removal must go on in any case, while setVisible stops when it
   // is false.
   deletePanes();
   mBackground = nullptr;
   Parent::onRemove();
}

// Shown or hidden, the frame holds the army panes afterwards, whatever its
// mode.
void ManagementFrame::setVisible(bool visible)
{
   SimObjectPtr<ManagementFrame> self = this;
   // On false the visibility stays as it was. Otherwise the new panes are built before the base
   // class changes the visibility, and only if the frame survived the building.
   if (!deletePanes())
      return;
   buildArmyPanes();
   if (self)
      Parent::setVisible(visible);
}

void ManagementFrame::setExtent(const Point2I& extent)
{
   Parent::setExtent(extent);
   // The extent can be set before any pane exists, for example while the frame is being set up;
   // there is nothing to lay out then.
   if (mArmyList || mLeftPane || mRightPane || mMiddlePane || mLowerLeftBox || mLowerRightBox)
      layoutPanes();
}

// --- drawing -------------------------------------------------------------------------------------

void ManagementFrame::drawPane(GuiControl* pane, const Point2I& offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   const Point2I paneOffset = offset + pane->getPosition();
   RectI clip(paneOffset, pane->getExtent());
   // Intersecting shrinks clip to the part that needs drawing. A 185 x 42 pane at (110, 60) with
   // an update area of 200 x 80 from the origin leaves 90 x 20; a pane wholly outside is skipped.
   if (!clip.intersect(updateRect))
      return;
   device->setClipRect(clip);
   // Set for each pane, since one drawn earlier may have left another cull mode behind.
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   if (pane->isVisible())
      pane->onRender(paneOffset, clip);
}

// The middle pane first, then the picture over it (the pane's 3D view shows
// through the picture's open part), then every other child.
void ManagementFrame::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   // drawPane uses the device without testing it and relies on this check.
   if (!device)
      return;
   GuiControl* middle = mMiddlePane;
   if (middle)
      drawPane(middle, offset, updateRect);
   if (GFXTextureObject* background = mBackground)
   {
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      // Drawing the middle pane narrowed the clip to that pane, so it is widened again or the
      // picture would be cut off.
      device->setClipRect(updateRect);
      drawWholeBitmap(background, RectI(offset + mBackgroundOrigin,
                                        Point2I(BackgroundWidth, BackgroundHeight)));
      const Point2I screen = currentScreenSize();
      if (screen.x > BackgroundWidth)
      {
         // The right bar takes the odd pixel: at a width of 1921 the left bar is 160 wide, and the
         // right one starts at 1760 and is 161 wide, which adds up to the full width.
         const S32 bar = (screen.x - BackgroundWidth) / 2;
         const ColorI black(0, 0, 0, 255);
         device->fillRectI(RectI(0, 0, bar, screen.y), black);
         device->fillRectI(RectI(bar + BackgroundWidth, 0, screen.x - bar - BackgroundWidth, screen.y),
                           black);
      }
   }
   // A snapshot is walked because drawing a child may change the child list. Each entry is tested
   // before use, and the middle pane is left out as it is already drawn.
   for (const Held& child : childSnapshot())
      if (child && child != middle && child->isVisible())
         drawPane(child, offset, updateRect);
}

// --- entry points --------------------------------------------------------------------------------

void ManagementFrame::refreshFromArmyHq()
{
   std::shared_ptr<ArmyHq::ArmyHq> army = GameServer::ServerCoupling::getInstance()->getArmyHq();
   // Without army data the panes keep what they show.
   if (!army)
      return;
   // The left and right panes differ by mode, so the casts pick out those that can take the data
   // and pass over the rest.
   if (auto* stockpile = dynamic_cast<GuiStockpile*>(mLeftPane.getObject()))
      stockpile->setStockpile(army->getStockpileParamA(), army->getStockpileParamB(),
                              army->getStockpile());
   if (auto* market = dynamic_cast<GuiMarket*>(mRightPane.getObject()))
      market->setOffer(army->getTributePoints(), army->getMarket());
   if (GuiArmyList* list = mArmyList)
      list->setArmy(army->getThaumarch(), army->getUnits());
}

void ManagementFrame::showThaumarchWindow(bool show)
{
   // The old pane is hidden before mMiddlePane changes; afterwards this method could no longer
   // reach it and two panes could show at once.
   if (GuiControl* middle = mMiddlePane)
      middle->setVisible(false);
   if (show)
   {
      // If the wanted pane no longer exists, mMiddlePane becomes null and the middle stays empty.
      mMiddlePane = mThaumarchWindow.getObject();
      if (GuiControl* window = mMiddlePane)
         window->resize(Point2I(0, 0), currentScreenSize());
   }
   else
      mMiddlePane = mSquadEquip.getObject();
   if (GuiControl* middle = mMiddlePane)
      middle->setVisible(true);
   // Comes last, because the layout has to place the pane just chosen.
   layoutPanes();
}

void ManagementFrame::beginCustomization(bool nameEntry)
{
   SimObjectPtr<ManagementFrame> self = this;
   Con::evaluatef("Canvas.setContent(%d);", S32(getId()));
   // Changing the canvas's content runs through the console and may delete this frame.
   if (!self)
      return;
   // Only a left pane that is a CustomizeFrame has the name entry; with any other the call ends
   // after showing the frame.
   if (auto* customize = dynamic_cast<CustomizeFrame*>(mLeftPane.getObject()))
      customize->showNameEntry(nameEntry);
}

GuiMessageBox* ManagementFrame::showCustomizationError(S32 code)
{
   SimObjectPtr<ManagementFrame> self = this;
   auto* box = new GuiMessageBox(screenPhrase("customize_errorcaption"),
                                 screenPhrase(customizationErrorPhrase(code)),
                                 GuiMessageBox::TypeInformation, "", "");
   SimObjectPtr<GuiMessageBox> shown = registerOrDelete(box);
   if (shown && self)
      addObject(shown);
   // Null if the box could not be registered or was deleted while being added, so callers must
   // test it.
   return shown;
}

void ManagementFrame::hideEquipmentPanes()
{
   if (auto* stockpile = findPane<GuiStockpile>("GUI_L_Stockpile"))
      stockpile->setVisible(false);
   if (auto* squadEquip = findPane<GuiEquipSquad>("GUI_L_EquipSquad"))
      squadEquip->setVisible(false);
}

void ManagementFrame::restrictToSquads()
{
   if (auto* list = findPane<GuiArmyList>("GUI_L_ArmyList"))
      list->hideThaumarchAndSelectFirst();
}

void ManagementFrame::showAssemblyPane(S32 pane)
{
   // The squads case does more than restrictToSquads alone: it also marks units as required on the
   // deployed frame. An unknown value changes nothing.
   switch (pane)
   {
   case SquadsOnly:
      restrictToSquads();
      if (auto* deployed = findPane<GuiAssemblyDeployedFrame>("AssemblyDeployedFrame"))
         deployed->setUnitsRequired(true);
      return;
   case ThaumarchOnly: return restrictToThaumarch();
   case NoEquipment: return hideEquipmentPanes();
   default: return;
   }
}

void ManagementFrame::restrictToThaumarch()
{
   if (auto* list = findPane<GuiArmyList>("GUI_L_ArmyList"))
      list->hideSquadsAndSelectThaumarch();
   // With the hero alone there are no squads to deploy, so the deployed frame is hidden, whereas
   // the squads case keeps it.
   if (auto* deployed = findPane<GuiAssemblyDeployedFrame>("AssemblyDeployedFrame"))
      deployed->setVisible(false);
}
} // namespace Thaumarchs
