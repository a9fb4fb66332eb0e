/*
 * Shows an inspected player's hero as a figure in the lobby's 3D view, and runs the title block
 * whose check box switches that figure on and off. The view makes its parts when it is added, puts
 * them into the scene in setVisible and builds a new figure in setHero when the appearance needs
 * another datablock. The title takes its player from setUser, and its message and ignore buttons
 * act on that player. The view keeps the wanted state, so a title can be brought back in line with
 * it. Calls that may run script are followed by a check of a safe pointer.
 */
#include "stormgild/gui/lobby/social/guiInspectThaumarch.h"

#include "console/consoleTypes.h"
#include "game/objects/tsStatic.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatScreens.h"
#include "stormgild/chat/commandParser.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/heroScene.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/island/guiPveIslandCtrl.h"
#include "stormgild/gui/lobby/frame/lobbyPanes.h"
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/unitCustomizeData.h"
#include "terrain/sun.h"

#include <cstdio>
#include <cstdlib>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiThaumarch3dView);
IMPLEMENT_CONOBJECT(GuiInspectThaumarchTitle);

namespace
{
// A name the chat's "/ignore" command carries as it is: no blank, no '/'
// and no control character, so that the command line cannot be read as
// another command or as several words.
bool isPlainIgnoreName(const std::string& name)
{
   if (name.empty())
      return false;
   // Bytes are read as unsigned, so those of a UTF-8 letter (0x80 and up) are not taken for
   // control characters, as negative values of a signed char would be.
   for (unsigned char c : name)
      if (c <= ' ' || c == '/' || c == 0x7F)
         return false;
   return true;
}

template <class T> T* heldObjectAs(const SimObjectPtr<SimObject>& held)
{
   // Gives null both when the held object is gone and when it is of another type, so the getters
   // below need one null check.
   return dynamic_cast<T*>(held.getObject());
}
} // namespace

// --- GuiThaumarch3dView ------------------------------------------------------------------------

GuiThaumarch3dView::GuiThaumarch3dView() = default;

GuiThaumarch3dView::~GuiThaumarch3dView() = default;

Unit* GuiThaumarch3dView::getHero() const
{
   return heldObjectAs<Unit>(mHero);
}

TSStatic* GuiThaumarch3dView::getPedestal() const
{
   return heldObjectAs<TSStatic>(mPedestal);
}

TSStatic* GuiThaumarch3dView::getSkySphere() const
{
   return heldObjectAs<TSStatic>(mSkySphere);
}

Sun* GuiThaumarch3dView::getSun() const
{
   return heldObjectAs<Sun>(mSun);
}

bool GuiThaumarch3dView::isHeroShown()
{
   // Looked up by name on each call, so the answer is simply false while no such view is
   // registered.
   auto* view = dynamic_cast<GuiThaumarch3dView*>(Sim::findObject("Thaumarch3dView"));
   return view && view->isShown();
}

bool GuiThaumarch3dView::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiThaumarch3dView> self = this;
   UnitType::clearRegistry();
   // A figure that could not be made does not stop the view as long as the view itself still
   // exists: the other parts are made anyway, and getHero() stays null until setHero succeeds in
   // building one.
   if (!makeFigure(MaleId, "Thaumarch") && !self)
      return false;
   mSkySphere = makeHeroSceneShape(SkyShape, Point3F(15.0f, 15.0f, 15.0f), Point3F(0.0f, 0.0f, -9970.0f), false);
   mPedestal = makeHeroSceneShape(PedestalShape, Point3F(FigureScale, FigureScale, FigureScale),
                                  figurePosition(), false);
   // The sun is taken out of the light set straight away, so that it does not light other scenes
   // before setVisible(true) adds it.
   mSun = makeHeroSun();
   if (SimSet* lights = heroLightSet(); lights && mSun)
      lights->removeObject(mSun);
   CallbackTimer::attachToOwner(new CallbackTimer(this), mAnimationTimer);
   mAnimationTimer->setTickCallback(&GuiThaumarch3dView::advanceFigure);
   // The timer rests while the view is hidden; setVisible starts and stops it together with the
   // scene objects.
   mAnimationTimer->setTicking(false);
   mShown = false;
   return self != nullptr;
}

void GuiThaumarch3dView::onRemove()
{
   // The timer goes first, because its callback animates the figure that is deleted below.
   if (mAnimationTimer)
      mAnimationTimer->setTicking(false);
   mAnimationTimer.reset();
   if (Unit* hero = getHero())
      hero->unmountAllUnitImages();
   // A hidden view has already taken its sun out of the light set, so this is needed only when the
   // view is removed while shown.
   if (mShown)
      if (SimSet* lights = heroLightSet(); lights && mSun)
         lights->removeObject(mSun);
   deleteParts(mHero, mSkySphere, mPedestal, mSun);
   mShown = false;
   Parent::onRemove();
}

// Makes the new figure before the old one is deleted, so a failure leaves the previous hero
// standing. Returns false when no figure came out or when the view was deleted meanwhile; callers
// tell the two apart with their own safe pointer.
bool GuiThaumarch3dView::makeFigure(S32 unitId, const char* model)
{
   SimObjectPtr<GuiThaumarch3dView> self = this;
   Unit* figure = makeHeroFigure(unitId, model, DataBlockPrefix);
   if (!figure)
      return false;
   // Creating the figure runs the datablock script, which may delete the view. Nobody would then
   // own the new figure, so it is deleted here, and no member may be touched any more.
   if (!self)
   {
      figure->deleteObject();
      return false;
   }
   deleteParts(mHero);
   mHero = figure;
   figure->setScale(Point3F(FigureScale, FigureScale, FigureScale));
   // The object's own transform and the one it is drawn with are set separately, so both get the
   // same place and the same yaw of about half a turn.
   figure->setPositionYaw(figurePosition(), Point3F(0.0f, 0.0f, FigureYaw));
   figure->setRenderPositionYaw(figurePosition(), Point3F(0.0f, 0.0f, FigureYaw));
   // The new figure must match the view's present state: out of the scene while hidden, in it
   // while shown. The container test keeps a figure that is already in the scene from being added
   // twice.
   if (!mShown)
      figure->removeFromScene();
   else if (!figure->getContainer())
      figure->addToScene();
   return true;
}

// Keeps the appearance, makes sure that the figure has the matching datablock, then dresses it. A
// change of clothes on the same model reuses the standing figure.
void GuiThaumarch3dView::setHero(const std::shared_ptr<UnitCustomizeData>& appearance)
{
   mAppearance = appearance;
   // Base value 1 selects the female figure; any other value, or no appearance at all, selects the
   // male one.
   const bool female = appearance && appearance->getBaseValue() == 1;
   const S32 id = female ? FemaleId : MaleId;
   char name[64];
   // For a female figure this gives "InspectThaumarchUnitDataBlock4", 30 characters, which fits
   // the buffer with its terminating zero.
   std::snprintf(name, sizeof(name), "%sUnitDataBlock%d", DataBlockPrefix, id);
   SimObjectPtr<GuiThaumarch3dView> self = this;
   Unit* hero = getHero();
   // The datablock is compared by identity with the object registered under that name. If no
   // object has the name, the lookup gives null, which differs from the hero's datablock, and the
   // figure is built anew.
   if (!hero || !hero->getDataBlock() || hero->getDataBlock() != Sim::findObject(name))
   {
      // The new figure is made from its own type, which is gone once the
      // figure stands (the registry never sees it, so emptying the registry
      // cannot pull the type away under the figure's creation).
      makeFigure(id, female ? "FemaleThaumarch" : "Thaumarch");
      if (!self)
         return;
      UnitType::clearRegistry();
   }
   // The hero is fetched again because makeFigure may have deleted the one that the local pointer
   // above refers to.
   if (Unit* figure = getHero())
   {
      figure->setSharedUnitInfo(appearance);
      figure->applyCustomization();
      figure->mountCustomizationImages();
   }
}

// Moves the parts in or out of the scene and the sun in or out of the light set. Showing ends with
// the camera aimed at the figure, hiding with the return map made visible.
void GuiThaumarch3dView::setVisible(bool show)
{
   // A repeated call does nothing, so hiding a view that is already hidden does not bring up the
   // return map. toggleView may therefore call this whatever the present state is.
   if (show == mShown)
      return;
   mShown = show;
   if (mAnimationTimer)
      mAnimationTimer->setTicking(show);
   // A part that is missing gives a null entry and is skipped, so the view still works without a
   // figure or a pedestal.
   for (SceneObject* object : {static_cast<SceneObject*>(getHero()), static_cast<SceneObject*>(getSkySphere()),
                               static_cast<SceneObject*>(getPedestal())})
   {
      if (!object)
         continue;
      if (!show)
         object->removeFromScene();
      else if (!object->getContainer())
         object->addToScene();
   }
   if (SimSet* lights = heroLightSet(); lights && mSun)
   {
      if (show)
         lights->addObject(mSun);
      else
         lights->removeObject(mSun);
   }
   if (!show)
   {
      showReturnMap();
      return;
   }
   if (Unit* hero = getHero())
      hero->setActionThreadByName("Idle01", true, true, false);
   aimLobbyView();
}

void GuiThaumarch3dView::aimLobbyView()
{
   GuiPveIslandCtrl* map = GuiPveIslandCtrl::findInstance();
   LobbyRenderWindow* window = map ? map->getRenderWindow() : nullptr;
   if (!window)
      return;
   // Without a figure the camera aims at the place where one would stand. The pivot lies 13 above
   // the feet: for a figure at z 10100 it is z 10113.
   const Point3F at = getHero() ? getHero()->getPosition() : figurePosition();
   window->mPivot = at + Point3F(0.0f, 0.0f, CameraHeight);
   window->mPanLimit = 0.0f;
   window->setMaxZoom(ZoomLimit);
}

void GuiThaumarch3dView::showReturnMap()
{
   // setReturnMap accepts any number; one that is neither of the two named values leaves this
   // null, and no map is shown.
   GuiControl* map = nullptr;
   if (mReturnMap == ReturnToHomeIsland)
      map = GuiPveIslandCtrl::getInstance();
   else if (mReturnMap == ReturnToWorldMap)
      map = GuiIslandCtrl::getInstance();
   if (map)
      map->setVisible(true);
}

void GuiThaumarch3dView::advanceFigure()
{
   Unit* hero = getHero();
   if (!hero)
      return;
   // Each timer tick advances the animation by the same 0.032 seconds, whatever time has really
   // passed, so the figure's speed depends on the timer's rate.
   constexpr F32 tickSeconds = 0.032f;
   hero->advanceAnimThreads(tickSeconds);
   hero->advanceActionThread();
   hero->updateMountedEffects(tickSeconds);
}

// --- GuiInspectThaumarchTitle ------------------------------------------------------------------

bool GuiInspectThaumarchTitle::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiInspectThaumarchTitle> self = this;
   const Point2I extent = getExtent();
   const std::string caption = "<just:center>" + screenPhrase("inspectthaumarch_caption");
   auto* captionText = new GuiMLTextCtrl;
   captionText->resize(Point2I(0, 0), extent);
   mCaptionText = buildScreenChild(this, captionText, nullptr,
                                   {{"profile", "gui_profile_small_ml_text"}, {"text", caption.c_str()}});
   // Building a child may run script that deletes the title, so this check follows each child
   // before the next one is attached to this.
   if (!self)
      return false;
   // The text given here is a filler that stays until setUser writes the real tag and name.
   auto* nameText = new GuiMLTextCtrl;
   nameText->resize(Point2I(0, 15), extent);
   mNameText = buildScreenChild(this, nameText, nullptr,
                                {{"profile", "gui_profile_medium_ml_text"},
                                 {"text", "<just:center>[TaG] NameNameNaemNaem"}});
   if (!self)
      return false;
   const std::string pmCaption = screenPhrase("inspectthaumarch_pm");
   auto* pm = new GuiCallbackButton(this, &GuiInspectThaumarchTitle::privateMessage);
   pm->setPosition(Point2I(5, 55));
   mPmButton = buildScreenChild(this, pm, nullptr, {{"text", pmCaption.c_str()}, {"bitmap", ButtonBitmap}});
   if (!self)
      return false;
   const std::string ignoreCaption = screenPhrase("inspectthaumarch_ignore");
   auto* ignore = new GuiCallbackButton(this, &GuiInspectThaumarchTitle::toggleIgnore);
   // The x of 0 is provisional: onRender moves the button to the right edge once its width and the
   // title's are known.
   ignore->setPosition(Point2I(0, 55));
   mIgnoreButton = buildScreenChild(this, ignore, nullptr,
                                    {{"text", ignoreCaption.c_str()}, {"bitmap", ButtonBitmap}});
   if (!self)
      return false;
   const std::string viewCaption = screenPhrase("inspectthaumarch_3dview");
   auto* view = new GuiCallbackCheckBoxNoArg(this, &GuiInspectThaumarchTitle::toggleView);
   view->setPosition(Point2I(12, 80));
   mViewCheckBox = buildScreenChild(this, view, nullptr,
                                    {{"profile", "gui_profile_checkbox"},
                                     {"text", viewCaption.c_str()},
                                     {"autoSizeWidth", "true"}});
   if (!self)
      return false;
   // Runs after the check box exists, because the box's width is measured from its caption.
   layout();
   mViewShown = false;
   mViewWanted = false;
   return true;
}

void GuiInspectThaumarchTitle::onRemove()
{
   deleteParts(mCaptionText, mNameText, mPmButton, mIgnoreButton);
   Parent::onRemove();
}

bool GuiInspectThaumarchTitle::onWake()
{
   // The onWake script may delete the title.
   SimObjectPtr<GuiInspectThaumarchTitle> self = this;
   if (!Parent::onWake() || !self)
      return false;
   // Until another player is shown the buttons have nobody to act on.
   if (!mUser || mSelf)
      setButtonsActive(false);
   return true;
}

void GuiInspectThaumarchTitle::onRender(Point2I offset, const RectI& updateRect)
{
   // Done before the children are drawn, on each frame, so the button follows a title that changes
   // its width. With a title 200 wide and a button 80 wide, x is 200 - 80 - 5 = 115.
   if (GuiControl* ignore = mIgnoreButton)
      ignore->setPosition(Point2I(getExtent().x - ignore->getExtent().x - 5, ignore->getPosition().y));
   Parent::onRender(offset, updateRect);
}

GuiCallbackButton* GuiInspectThaumarchTitle::getPmButton() const
{
   return dynamic_cast<GuiCallbackButton*>(mPmButton.getObject());
}

GuiCallbackButton* GuiInspectThaumarchTitle::getIgnoreButton() const
{
   return dynamic_cast<GuiCallbackButton*>(mIgnoreButton.getObject());
}

GuiCallbackCheckBoxNoArg* GuiInspectThaumarchTitle::getViewCheckBox() const
{
   return dynamic_cast<GuiCallbackCheckBoxNoArg*>(mViewCheckBox.getObject());
}

void GuiInspectThaumarchTitle::layout()
{
   // Both texts are centred by their markup, so they must span the title's width to appear in its
   // middle.
   for (GuiMLTextCtrl* text : {mCaptionText.getObject(), mNameText.getObject()})
      if (text)
         text->setExtent(getExtent());
   GuiCallbackCheckBoxNoArg* box = getViewCheckBox();
   if (!box)
      return;
   GuiControlProfile* profile = box->getControlProfile();
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   // Without a font or a caption the text counts as 0 wide and the box becomes 20 wide; a caption
   // of 75 pixels makes it 95.
   const S32 textWidth = font && box->getText() ? S32(font->getStrWidth(box->getText())) : 0;
   box->setExtent(Point2I(textWidth + 20, box->getExtent().y));
}

void GuiInspectThaumarchTitle::setButtonsActive(bool active)
{
   for (GuiCallbackButton* button : {getPmButton(), getIgnoreButton()})
      if (button)
      {
         button->setActive(active);
         button->setText(button->getText());
      }
}

// Changes the button alone; the callers set mIsIgnored themselves. The tooltip contains the full
// name, so the tag and the name must be stored before this is called.
void GuiInspectThaumarchTitle::setIgnoreLook(bool ignored)
{
   GuiCallbackButton* button = getIgnoreButton();
   if (!button)
      return;
   button->setText(screenPhrase(ignored ? "inspectthaumarch_unignore" : "inspectthaumarch_ignore").c_str());
   LocalizedText tooltip(LanguageParser::getInstance(),
                         ignored ? "lobby_tooltip_unignorebutton" : "lobby_tooltip_ignorebutton");
   tooltip.addArg(getFullName());
   button->setTooltip(tooltip.format());
}

void GuiInspectThaumarchTitle::setUser(bool self, const std::shared_ptr<GameServer::UserInfo>& player,
                                       const std::shared_ptr<Chat::User>& chatUser)
{
   // Without a record the title keeps showing the player it had.
   if (!player)
      return;
   // Stored first, since the name text and both tooltips below are made from getFullName().
   mPlayerTag = player->namePrefix;
   mPlayerName = player->name;
   Chat::ChatConnection* chat = Chat::ChatConnection::findInstance();
   // Without a chat connection the player counts as not ignored.
   const bool ignored = chat && chat->isIgnored(player->userId);
   // The name is a player's own text, so it is neutralised to keep a '<' in it from being read as
   // markup; the centring tag is added outside of that.
   setPaneMarkup(mNameText, "<just:center>" + neutraliseMLText(getFullName()));
   mSelf = self;
   setButtonsActive(!self);
   setIgnoreLook(ignored);
   mIsIgnored = ignored;
   mUser = player;
   mChatUser = chatUser;
   if (GuiCallbackButton* pm = getPmButton())
   {
      LocalizedText tooltip(LanguageParser::getInstance(), "lobby_tooltip_pmbutton");
      tooltip.addArg(getFullName());
      pm->setTooltip(tooltip.format());
   }
   layout();
}

void GuiInspectThaumarchTitle::setIgnored(bool ignored)
{
   mIsIgnored = ignored;
   if (GuiCallbackButton* button = getIgnoreButton())
      button->setText(screenPhrase(ignored ? "inspectthaumarch_unignore" : "inspectthaumarch_ignore").c_str());
}

void GuiInspectThaumarchTitle::privateMessage()
{
   if (mPlayerName.empty())
      return;
   auto* entry = dynamic_cast<GuiLobbyChatEntry*>(Sim::findObject("GUI_L_ChatEntry"));
   if (!entry)
      return;
   // Taking the keyboard focus may run script that deletes the chat entry, so it is held and
   // tested before the tell is started.
   SimObjectPtr<GuiLobbyChatEntry> held = entry;
   entry->setFirstResponder();
   if (held)
      held->startTell(getFullName());
}

// Sends the command first and then changes the local list, the chat's ignore set and the button to
// match. The server toggles rather than sets, so mIsIgnored must agree with its state when this
// starts.
void GuiInspectThaumarchTitle::toggleIgnore()
{
   if (mPlayerName.empty() || !mUser)
      return;
   const std::string fullName = getFullName();
   if (!isPlainIgnoreName(fullName))
   {
      Con::warnf("Cannot ignore \"%s\": a chat command cannot carry a name with blanks or '/'",
                 fullName.c_str());
      return;
   }
   Chat::CommandParser* parser = Chat::CommandParser::getInstance();
   // A command that does not parse ends the call before anything has changed locally.
   if (!parser || !parser->parseString("/ignore " + fullName))
      return;
   if (Chat::ChatConnection* chat = Chat::ChatConnection::findInstance())
      chat->sendCommand(*parser);
   // From mIsIgnored false this becomes true: the user gets a row in the ignore list, his id
   // enters the chat's set and the button offers to stop ignoring.
   const bool nowIgnored = !mIsIgnored;
   const U32 userId = mUser->userId;
   std::shared_ptr<Chat::User> listed = mChatUser;
   // A player inspected without a chat user still needs a row, so a record with his id and shown
   // name is made for the list.
   if (!listed)
   {
      listed = std::make_shared<Chat::User>();
      listed->id = userId;
      listed->name = fullName;
   }
   if (Chat::IgnoreUserList* list = Chat::findIgnoreList())
   {
      if (nowIgnored)
         list->addUser(listed);
      else
         list->removeUser(userId);
      if (Chat::ChatConnection* chat = Chat::ChatConnection::findInstance())
      {
         if (nowIgnored)
            chat->addIgnoredUser(userId);
         else
            chat->removeIgnoredUser(userId);
      }
   }
   setIgnoreLook(nowIgnored);
   mIsIgnored = nowIgnored;
}

// Applies the check box to the 3D view. A missing box counts as off, and a missing view leaves
// just the title's own flags changed.
void GuiInspectThaumarchTitle::toggleView()
{
   GuiCallbackCheckBoxNoArg* box = getViewCheckBox();
   const bool on = box && box->isStateOn();
   SimObjectPtr<GuiInspectThaumarchTitle> self = this;
   auto* view = GameServer::findScreen<GuiThaumarch3dView>("Thaumarch3dView");
   // setVisible runs the maps' code, which may delete the title or the view, so each is held and
   // tested separately afterwards.
   SimObjectPtr<GuiThaumarch3dView> heldView = view;
   if (view)
      view->setVisible(on);
   if (!self)
      return;
   mViewShown = on;
   mViewWanted = on;
   // The wish is stored apart from the shown state, which setVisible changes alone. Code that
   // hides the view for a while thus leaves the wish intact for syncViewCheckBox.
   if (GuiThaumarch3dView* stillThere = heldView)
      stillThere->setWanted(on);
}

void GuiInspectThaumarchTitle::syncViewCheckBox()
{
   auto* view = GameServer::findScreen<GuiThaumarch3dView>("Thaumarch3dView");
   if (!view)
      return;
   SimObjectPtr<GuiInspectThaumarchTitle> self = this;
   if (GuiCallbackCheckBoxNoArg* box = getViewCheckBox())
      box->setStateViaAction(view->isWanted());
   // If setting the box has already run toggleView, this second run finds the view in the right
   // state and setVisible returns at once.
   if (self)
      toggleView();
}
} // namespace Thaumarchs

// --- script methods ------------------------------------------------------------------------------

namespace Thaumarchs
{
// "x y" on the screen, as of the lobby view's last frame, of the point the
// given height above the figure's feet (negative: into the pedestal); ""
// without a figure or a lobby view, or when the point lies outside the
// view's depth. For mods and tests that look at the figure.
ConsoleMethod(GuiThaumarch3dView, getFigureOnScreen, const char*, 3, 3, "(height)")
{
   GuiPveIslandCtrl* map = GuiPveIslandCtrl::findInstance();
   LobbyRenderWindow* window = map ? map->getRenderWindow() : nullptr;
   Unit* hero = object->getHero();
   Point3F screen;
   // The height is added to the figure's z: "5" asks for z 10105 with the feet at 10100. Text that
   // is no number reads as 0, the feet themselves.
   if (!hero || !window ||
       !window->projectToScreen(hero->getPosition() + Point3F(0.0f, 0.0f, F32(std::atof(argv[2]))), screen))
      return "";
   // Two 32-bit numbers take at most 11 characters each, so with the blank and the terminating
   // zero 24 of the 32 are used.
   char* text = Con::getReturnBuffer(32);
   std::snprintf(text, 32, "%d %d", S32(screen.x), S32(screen.y));
   return text;
}
} // namespace Thaumarchs
