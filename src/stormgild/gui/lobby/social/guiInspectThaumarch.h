// The two controls of a player's inspection in the lobby's information
// windows (GuiUserInformation, GuiPatriaInfo).
//
// GuiInspectThaumarchTitle: the title block: a caption, the inspected
// player's tag and name, a private-message button, an ignore / stop-ignoring
// button and a check box that shows the hero's 3D view. The buttons act
// only for another player; the ignore button sends "/ignore <full name>"
// (the chat server toggles) and keeps the ignore list, the chat's ignore
// set and its own caption in step.
//
// GuiThaumarch3dView ("Thaumarch3dView"): the inspected hero as a figure on
// a pedestal with its own sky and sun, far above the home island (z 10100),
// drawn by the lobby's shared 3D view (the single-player island map's
// LobbyRenderWindow) while it is shown: showing it points that view's
// camera at the figure; hiding it shows the island map named by its return
// map again. Its own visibility as a control never changes.
//
// Main thread only. The figure's datablock comes from the script method
// "createUnitDataBlock", and showing or hiding runs the maps' code: objects
// are held by safe pointers and checked after each such call.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"

#include <memory>
#include <string>

class TSStatic;
class Sun;

namespace Thaumarchs
{
class CallbackTimer;
class GuiCallbackButton;
class GuiCallbackCheckBoxNoArg;
class Unit;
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

   static constexpr const char* SkyShape = "vexa/data/islands/pve/skySphere/skysphere.dts";
   static constexpr const char* PedestalShape = "vexa/data/NewShapes/Customize/thaumarch_patria_export.dts";
   static constexpr const char* DataBlockPrefix = "InspectThaumarch";
   static constexpr F32 FigureScale = 4.0f;
   static constexpr F32 FigureYaw = 3.1415f;
   static constexpr F32 CameraHeight = 13.0f;
   static constexpr F32 ZoomLimit = 100.0f;
   // Unit ids (and datablock suffixes) of the male and the female figure.
   static constexpr S32 MaleId = 3;
   static constexpr S32 FemaleId = 4;

   // Map shown again when the figure is hidden.
   enum ReturnMap : S32
   {
      ReturnToHomeIsland = 0,
      ReturnToWorldMap = 1,
   };

   GuiThaumarch3dView();
   ~GuiThaumarch3dView() override;

   bool onAdd() override;
   void onRemove() override;
   // Puts the figure into the lobby's 3D view, or takes it out.
   void setVisible(bool show) override;

   // Builds or rebuilds the figure for that appearance (kept).
   void setHero(const std::shared_ptr<UnitCustomizeData>& appearance);

   // Whether the view named "Thaumarch3dView" shows its figure now.
   static bool isHeroShown();

   bool isShown() const { return mShown; }
   bool isWanted() const { return mWanted; }
   void setWanted(bool wanted) { mWanted = wanted; }
   S32 getReturnMap() const { return mReturnMap; }
   void setReturnMap(S32 map) { mReturnMap = map; }
   Unit* getHero() const;
   TSStatic* getPedestal() const;
   TSStatic* getSkySphere() const;
   Sun* getSun() const;
   const std::shared_ptr<UnitCustomizeData>& getAppearance() const { return mAppearance; }
   // Where the figure stands.
   static Point3F figurePosition() { return Point3F(0.0f, 0.0f, 10100.0f); }

private:
   // The figure of a registered unit type: scaled, placed, out of the
   // scene unless shown.
   bool makeFigure(S32 unitId, const char* model);
   void advanceFigure();
   void aimLobbyView();
   void showReturnMap();

   SimObjectPtr<SimObject> mSkySphere;
   SimObjectPtr<SimObject> mPedestal;
   SimObjectPtr<SimObject> mSun;
   SimObjectPtr<SimObject> mHero;
   std::shared_ptr<UnitCustomizeData> mAppearance;
   std::shared_ptr<CallbackTimer> mAnimationTimer;
   bool mShown = false;
   bool mWanted = false;
   S32 mReturnMap = ReturnToHomeIsland;
};

class GuiInspectThaumarchTitle : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiInspectThaumarchTitle);

   static constexpr const char* ButtonBitmap = "vexa/client/gui/images/button";

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // Shows a player (nothing without a record); self: the own player, whose
   // buttons stay inactive.
   void setUser(bool self, const std::shared_ptr<GameServer::UserInfo>& player,
                const std::shared_ptr<Chat::User>& chatUser);
   // The ignore state and the ignore button's caption.
   void setIgnored(bool ignored);
   // Sets the check box from the 3D view's wanted state and applies it.
   void syncViewCheckBox();
   // Captions and the check box's width to the title.
   void layout();

   // The button and check box callbacks.
   void privateMessage();
   void toggleIgnore();
   void toggleView();

   // The tag and name as shown: tag directly followed by the name.
   std::string getFullName() const { return mPlayerTag + mPlayerName; }
   bool isIgnored() const { return mIsIgnored; }
   bool isViewShown() const { return mViewShown; }
   bool isViewWanted() const { return mViewWanted; }
   bool isSelf() const { return mSelf; }
   GuiMLTextCtrl* getCaptionText() const { return mCaptionText; }
   GuiMLTextCtrl* getNameText() const { return mNameText; }
   GuiCallbackButton* getPmButton() const;
   GuiCallbackButton* getIgnoreButton() const;
   GuiCallbackCheckBoxNoArg* getViewCheckBox() const;

private:
   void setIgnoreLook(bool ignored);
   // Activates (or not) both buttons, captions laid out again.
   void setButtonsActive(bool active);

   SimObjectPtr<GuiMLTextCtrl> mCaptionText;
   SimObjectPtr<GuiMLTextCtrl> mNameText;
   SimObjectPtr<GuiControl> mPmButton;
   SimObjectPtr<GuiControl> mIgnoreButton;
   SimObjectPtr<GuiControl> mViewCheckBox;
   std::string mPlayerName;
   std::string mPlayerTag;
   std::shared_ptr<GameServer::UserInfo> mUser;
   std::shared_ptr<Chat::User> mChatUser;
   bool mSelf = false;
   bool mIsIgnored = false;
   bool mViewShown = false;
   bool mViewWanted = false;
};
} // namespace Thaumarchs
