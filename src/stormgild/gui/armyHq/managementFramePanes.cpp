// The management frame's panes: which exist in each mode, their names,
// looks, places and sizes.
#include "stormgild/gui/armyHq/managementFrame.h"

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
namespace
{
const char* const kArmyHqImages = "vexa/client/gui/lobby/images/armyhq/";
const char* const kWindowBackground = "vexa/client/gui/images/innerbg";
const char* const kPaneProfile = "GuiStartupProgressProfile";
const Point2I kRegisteredSidePane(300, 300); // the extent the side panes are built with
// The sizes fit together as one block. Side, middle and side pane are 228 + 344 + 228 = 800 wide,
// and a side pane with its box is 400 + 61 = 461 high, the same as the middle pane. Changing one
// number means changing its partners, or gaps and overlaps appear.
const Point2I kSidePane(228, 400);
const Point2I kMiddlePane(344, 461);
const Point2I kLowerBox(228, 61);
const Point2I kButtonInBox(16, 16);
constexpr S32 kArmyListShift = 57;         // army and assembly: the list starts this much lower
constexpr S32 kArmyListHeight = 82;
// Equals kArmyListShift + kArmyListHeight (57 + 82 = 139), so the panes under the list start at
// the same height in every mode. With the middle pane's 461 this fills the 600 of the area.
constexpr S32 kCustomizationListHeight = 139;
constexpr S32 kCaptionTop = 62;
constexpr S32 kCaptionHeight = 10;

std::string armyHqImage(const char* name)
{
   return std::string(kArmyHqImages) + name;
}

// A pane in the frame's usual look with its background picture.
template <class Pane>
Pane* buildPane(GuiControl* parent, Pane* pane, const char* name, const std::string& background,
                const char* profile = kPaneProfile)
{
   return buildScreenChild(parent, pane, name,
                           {{"profile", profile}, {"Background", background.c_str()}});
}

// A text button at the box's corner.
template <class Button>
void buildBoxButton(GuiControl* box, const std::string& caption)
{
   // The box is missing when a script deleted it while it was being registered, and then there is
   // nothing to put the button in.
   if (!box)
      return;
   auto* button = new Button;
   button->setPosition(kButtonInBox);
   button->setText(caption.c_str());
   buildScreenChild(box, button, nullptr, {{"Bitmap", "vexa/client/gui/images/button"}});
}
} // namespace

// --- building ------------------------------------------------------------------------------------

// A pane's onRemove script may delete the frame: the deleting stops there,
// and the answer is whether the frame is still alive.
bool ManagementFrame::deletePanes()
{
   // The safe pointer turns null when the frame is deleted. It has to be asked before each further
   // member is touched, because the members go away with the frame.
   SimObjectPtr<ManagementFrame> self = this;
   deleteScreenChild(mArmyList);
   if (self)
      deleteScreenChild(mLeftPane);
   if (self)
      deleteScreenChild(mRightPane);
   if (self)
      deleteScreenChild(mMiddlePane);
   if (self)
      deleteScreenChild(mLowerLeftBox);
   if (self)
      deleteScreenChild(mLowerRightBox);
   // The hero pane is a child of mThaumarchWindow, so it is deleted before its parent.
   if (self)
      deleteScreenChild(mThaumarchEquip);
   if (self)
      deleteScreenChild(mThaumarchWindow);
   // In the army and assembly modes this is the same pane as mMiddlePane, which was already
   // deleted above.
   if (self)
      deleteScreenChild(mSquadEquip);
   if (self)
      deleteScreenChild(mPreviewBox);
   return self != nullptr;
}

// Scripts run by any registration may delete the frame: each step checks.
void ManagementFrame::buildEquipmentPanes(bool ownStage)
{
   // There is no return value to tell that the frame was deleted on the way, so the callers hold
   // their own safe pointer and test it after this call.
   SimObjectPtr<ManagementFrame> self = this;
   mThaumarchWindow = buildPane(this, new ThaumarchWindow, nullptr, kWindowBackground);
   // The hero window starts hidden, and the squad pane is the one on view at first.
   if (ThaumarchWindow* window = mThaumarchWindow)
      window->setVisible(false);
   if (!self)
      return;
   auto* heroEquip = new ThaumarchEquipFrame;
   // Set before registration, because registering the pane switches its ticking on and tick reads
   // this flag.
   heroEquip->setOwnStage(ownStage);
   mThaumarchEquip = buildPane<ThaumarchEquipFrame>(
       mThaumarchWindow, heroEquip, "GUI_L_EquipThaumarch",
       armyHqImage("middle_equip__th_background"), "gui_profile_default");
   if (!self)
      return;
   mSquadEquip = buildPane(this, new GuiEquipSquad, "GUI_L_EquipSquad", kWindowBackground);
   // A second name for the squad pane: hasAllPanes and layoutPanes know only mMiddlePane and treat
   // it alike in all modes.
   mMiddlePane = mSquadEquip.getObject();
   if (!self)
      return;
   mArmyList = buildPane(this, new GuiArmyList, "GUI_L_ArmyList",
                         armyHqImage("portrait_background"));
   if (!self)
      return;
   auto* stockpile = new GuiStockpile;
   // Only a starting size; layoutPanes brings the pane to kSidePane.
   stockpile->setExtent(kRegisteredSidePane);
   mLeftPane = buildPane(this, stockpile, "GUI_L_Stockpile", kWindowBackground);
}

// Replaces whatever panes the frame had with those of the army mode. Passing false lets the hero
// pane borrow the home island's figure instead of making its own. The layout comes last because
// layoutPanes does nothing until the six main panes exist.
void ManagementFrame::buildArmyPanes()
{
   SimObjectPtr<ManagementFrame> self = this;
   if (!deletePanes())
      return;
   buildEquipmentPanes(false);
   if (!self)
      return;
   auto* market = new GuiMarket;
   market->setExtent(kRegisteredSidePane);
   mRightPane = buildPane(this, market, "GUI_L_Market", kWindowBackground);
   if (self)
      mLowerLeftBox = buildPane(this, new GuiResizableBox, nullptr, kWindowBackground);
   if (self)
      mLowerRightBox = buildPane(this, new GuiResizableBox, nullptr, kWindowBackground);
   if (self)
      layoutPanes();
}

// Differs from the army mode in that the hero pane gets its own stage, the right pane depends on
// the match, and the two lower boxes carry the start and retreat buttons.
void ManagementFrame::buildAssemblyPanes()
{
   SimObjectPtr<ManagementFrame> self = this;
   if (!deletePanes())
      return;
   buildEquipmentPanes(true);
   if (!self)
      return;
   const std::string sideFrame = armyHqImage("empty_big_sideframe_background");
   const std::string smallWindow = armyHqImage("small__window_background");
   GameServer::Match* match = GameServer::ServerCoupling::getInstance()->getMatch();
   // Without a match the map is shown, the same as for a match with several players.
   if (match && match->isSinglePlayer())
      mRightPane = buildPane(this, new GuiAssemblyDeployedFrame, "AssemblyDeployedFrame", sideFrame);
   else
      mRightPane = buildPane(this, new GuiAssemblyMap, "AssemblyMapFrame", sideFrame);
   if (self)
      mLowerLeftBox = buildPane(this, new GuiResizableBox, nullptr, smallWindow);
   if (self)
      mLowerRightBox = buildPane(this, new GuiResizableBox, nullptr, smallWindow);
   if (self)
      buildBoxButton<StartGameButton>(mLowerRightBox, screenPhrase("management_start"));
   if (self)
      buildBoxButton<RetreatButton>(mLowerLeftBox, screenPhrase("management_retreat"));
   if (self)
      layoutPanes();
}

// Builds no equipment panes, so mThaumarchWindow, mThaumarchEquip and mSquadEquip stay null here
// and layoutPanes passes over them.
void ManagementFrame::buildCustomizationPanes()
{
   SimObjectPtr<ManagementFrame> self = this;
   if (!deletePanes())
      return;
   // Here the hero window is held as the middle pane, so the layout gives it the middle pane's
   // size and not the whole screen.
   mMiddlePane = buildPane(this, new ThaumarchWindow, nullptr, kWindowBackground);
   if (self)
      mLeftPane = buildPane(this, new CustomizeFrame, nullptr, kWindowBackground);
   if (self)
      mRightPane = buildPane(this, new GuiResizableBox, nullptr,
                             armyHqImage("empty_big_sideframe_background.png"));
   if (self)
      mArmyList = buildPane(this, new GuiArmyList, "GUI_L_ArmyList", armyHqImage("create_TH.png"));
   if (!self)
      return;
   auto* caption = new GuiMLTextCtrl;
   caption->setPosition(Point2I(0, kCaptionTop));
   const std::string title = "<just:center>CUSTOMIZE THAUMARCH";
   caption->setText(title.c_str(), U32(title.size()));
   // The caption is a child of the army list, so its position counts from the list's corner;
   // layoutPanes gives it its width.
   mCaption = buildScreenChild<GuiMLTextCtrl>(mArmyList, caption, nullptr);
   if (!self)
      return;
   mLowerLeftBox = buildPane(this, new GuiResizableBox, nullptr,
                             armyHqImage("small__window_background.png"));
   if (self)
      buildBoxButton<BackButton>(mLowerLeftBox, "Logout");
   if (self)
      mLowerRightBox = buildPane(this, new ForwardFrame, nullptr,
                                 armyHqImage("small__window_background"));
   if (!self)
      return;
   auto* preview = new GuiResizableBox;
   preview->setExtent(kMiddlePane);
   // The preview box is not one of the panes hasAllPanes asks for. The layout places it beside the
   // left pane if it exists, and its size stays as set here.
   mPreviewBox = buildScreenChild(this, preview, nullptr, {{"profile", "gui_profile_default"}});
   if (self)
      layoutPanes();
}

// --- layout --------------------------------------------------------------------------------------

bool ManagementFrame::hasAllPanes() const
{
   // These six are used in layoutPanes without a further test. The caption, preview, hero pane and
   // hero window exist only in some modes and are tested one by one there.
   return mArmyList && mLeftPane && mRightPane && mMiddlePane && mLowerLeftBox && mLowerRightBox;
}

// Around the centred 800 x 600 area: the army list on top, then the left
// pane, the middle pane and the right pane side by side, the two small
// boxes under the side panes.
void ManagementFrame::layoutPanes()
{
   if (!hasAllPanes())
      return;
   const Point2I screen = currentScreenSize();
   // On a 1024 x 768 screen x0 is 112 and the area's top is 84. The panes below the list then
   // start at 84 + 57 + 82 = 223, or at 84 + 139 = 223 in the customization mode, and the lower
   // boxes end at 684.
   const S32 x0 = (screen.x - AreaWidth) / 2;
   const S32 areaTop = (screen.y - AreaHeight) / 2;
   S32 y0 = areaTop;

   GuiArmyList* armyList = mArmyList;
   if (mManagementType == Customization)
   {
      armyList->setExtent(Point2I(AreaWidth, kCustomizationListHeight));
      if (GuiMLTextCtrl* caption = mCaption)
         caption->setExtent(Point2I(armyList->getExtent().x, kCaptionHeight));
   }
   else
   {
      armyList->setExtent(Point2I(AreaWidth, kArmyListHeight));
      y0 += kArmyListShift;
   }
   armyList->setPosition(Point2I(x0, y0));
   // Taken from the list itself after it was placed, so the panes below follow the size it really
   // has.
   const S32 listBottom = armyList->getPosition().y + armyList->getExtent().y;

   GuiControl* left = mLeftPane;
   left->resize(Point2I(x0, listBottom), kSidePane);
   if (GuiControl* preview = mPreviewBox)
      preview->setPosition(Point2I(left->getPosition().x + left->getExtent().x, left->getPosition().y));

   GuiControl* middle = mMiddlePane;
   middle->resize(Point2I(x0 + left->getExtent().x, y0 + armyList->getExtent().y), kMiddlePane);
   // The hero pane lies in mThaumarchWindow, which is spread over the screen from (0, 0) at the
   // end of this method. That is why the middle pane's position can be used for it unchanged.
   if (ThaumarchEquipFrame* heroEquip = mThaumarchEquip)
      heroEquip->resize(middle->getPosition(), middle->getExtent());

   GuiControl* right = mRightPane;
   right->resize(Point2I(x0 + left->getExtent().x + middle->getExtent().x, listBottom), kSidePane);
   mLowerLeftBox->resize(Point2I(left->getPosition().x, left->getPosition().y + left->getExtent().y),
                         kLowerBox);
   mLowerRightBox->resize(
       Point2I(right->getPosition().x, right->getPosition().y + left->getExtent().y), kLowerBox);

   // The picture is centred on the area, whatever the list's shift.
   mBackgroundOrigin = Point2I(x0 - (BackgroundWidth - AreaWidth) / 2,
                               areaTop - (BackgroundHeight - AreaHeight) / 2);
   // Covers the whole screen, not just the centred area, and leaves the hero pane's coordinates
   // equal to the frame's.
   if (ThaumarchWindow* window = mThaumarchWindow)
      window->resize(Point2I(0, 0), screen);
}
} // namespace Thaumarchs
