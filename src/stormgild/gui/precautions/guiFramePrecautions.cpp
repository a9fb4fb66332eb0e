// The precautions screen's frame: building its children round the centred
// tab book, drawing the backgrounds, and its removal. The actions are in
// guiFramePrecautionsActions.cpp, the turns in guiFramePrecautionsTurns.cpp
// and the results in guiFramePrecautionsResults.cpp.
#include "stormgild/gui/precautions/guiFramePrecautions.h"

#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/assembly/assemblyPanes.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/precautions/precautionsText.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiFramePrecautions);

namespace
{
using PrecautionsText::phrase;

constexpr const char* kPictures = "vexa/client/gui/precautions/";
constexpr const char* kRacePortrait = "vexa/client/gui/lobby/images/race_portrait_";
// The player backgrounds are inset by 7 pixels on each side: 7 + 366 + 7 = 380 and 7 + 170 + 7 =
// 184. A change here has to be carried over to backgrounds() and to the highlight's size in
// buildOverlays.
const Point2I kFieldExtent(380, 184);

// The tab book's settings before it is placed.
const std::pair<const char*, const char*> kTabBookFields[] = {
    {"profile", "gui_profile_default"},
    {"ScrollTabLeftBitmap", "vexa/client/ui/playGui/logbutton"},
    {"ScrollTabRightBitmap", "vexa/client/ui/playGui/logbutton"},
    {"ScrollTabProfile", "xGuiSolidProfile"},
    {"CloseButtonProfile", "xGuiSolidProfile"},
    {"CloseButtonBitmap", "vexa/client/ui/playGui/logbutton"},
    {"TabProfile", "GuiDefaultProfile"},
    {"TabTextProfile", "gui_profile_small_ml_text"},
    {"TabBoxProfile", ""},
    {"TabLeftBitmap", "vexa/client/gui/images/tab_left"},
    {"TabMiddleBitmap", "vexa/client/gui/images/tab_middle"},
    {"TabRightBitmap", "vexa/client/gui/images/tab_right"},
    {"TabBoxHorizDivider", "vexa/client/gui/images/thin_border_horiz_t"},
};
// The pages' captions, by kind.
const char* const kPageCaptions[] = {"precautions_units", "precautions_abilities",
                                     "precautions_equipments"};

std::string pictureOf(const char* name)
{
   return std::string(kPictures) + name;
}

// Sets a script field, an empty value too (which setStaticField passes over).
void setField(SimObject* object, const char* field, const char* value)
{
   // The engine finds fields by interned name, so the name goes through the string table first.
   object->setDataField(StringTable::insert(field), nullptr, value);
}

// Registers a new object under a name; null as registerOrDelete.
template <class T> T* registerNamed(T* object, const char* name)
{
   // Registration may run scripts that delete the object, and the raw pointer would not show it;
   // the safe pointer does. An object that failed to register is deleted here, so the caller must
   // not touch its own pointer after a null result.
   SimObjectPtr<SimObject> held = object;
   if (!object->registerObject(name))
   {
      delete object;
      return nullptr;
   }
   return held ? object : nullptr;
}

// A player's name as markup: the server's text with its tags neutralised.
std::string nameMarkup(GameServer::Match& match, U16 id)
{
   return neutraliseMLText(match.getPlayerName(id));
}
} // namespace

// Null for an unknown kind, but also for a page that was not built or is already deleted, so
// callers have to check the result.
GuiPrecautionsTabFrame* GuiFramePrecautions::getPage(S32 kind) const
{
   switch (kind)
   {
   case Units:
      return mUnitsTab;
   case Abilities:
      return mAbilitiesTab;
   case Equipment:
      return mEquipmentTab;
   default:
      return nullptr;
   }
}

// --- building ------------------------------------------------------------------------------------

bool GuiFramePrecautions::onAdd()
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   // The tab book is built first because the later steps take their positions from its bounds. The
   // chain stops at the first step that answers false, and the players are filled in last, when
   // their fields exist. The result is true even then, as the parent's registration did succeed.
   loadBackgrounds();
   const GFXDevice* device = GFXDevice::getActive();
   // Without an active device the frame's own extent stands in for the screen size.
   const S32 width = device ? S32(device->getCurrentVideoMode().width) : getExtent().x;
   const S32 height = device ? S32(device->getCurrentVideoMode().height) : getExtent().y;
   if (buildTabBook(width, height) && buildPages() && buildButtons() && buildFields() &&
       buildOverlays())
      setUpPlayers();
   return true;
}

void GuiFramePrecautions::loadBackgrounds()
{
   // The same eight textures appear in backgrounds() and onRemove; a new picture needs an entry in
   // all three.
   const std::pair<GFXTexHandle*, const char*> pictures[] = {
       {&mPrecautionBackground, "precaution_background"},
       {&mYourPrecautionsBackground, "your_precautions_background"},
       {&mEnemyTargetsBackground, "enemy_targets_background"},
       {&mPrecautionInfoBackground, "precaution_info_background"},
       {&mTargetInfoBackground, "target_info_background"},
       {&mPlayerBackground, "player_background"},
       {&mEnemyBackground, "enemy_background"},
       {&mTabbookBackground, "tabbook_background"},
   };
   for (const auto& [texture, name] : pictures)
      texture->setFromFile(pictureOf(name).c_str(), &GFXDefaultGUIProfile);
}

// Each build step answers false when the frame went while it ran scripts.
bool GuiFramePrecautions::buildTabBook(S32 screenWidth, S32 screenHeight)
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   auto* book = new GuiResizableTabbook;
   for (const auto& [field, value] : kTabBookFields)
      setField(book, field, value);
   book->setExtent(Point2I(TabBookWidth, TabBookHeight));
   // Horizontally the book is centred by its width, but its top is a fixed 289 pixels above the
   // middle: on a screen 1080 high that is 540 - 289 = 251. Changing TabBookHeight therefore moves
   // only the lower edge, together with the buttons and fields placed from it.
   book->setPosition(Point2I(screenWidth / 2 - TabBookWidth / 2, screenHeight / 2 - 289));
   SimObjectPtr<GuiResizableTabbook> kept = registerNamed(book, "GUI_P_Main");
   // Unlike the later parts, a book that failed to register stops the whole build, even when the
   // frame is still there.
   if (!self || !kept)
      return false;
   kept->setFirstTabX(100);
   addObject(kept);
   mTabBook = kept;
   // The caption is also the key of a page: buildPages looks each one up by the same phrase, so
   // both have to use kPageCaptions.
   for (const char* caption : kPageCaptions)
      if (GuiResizableTabbook* tabs = mTabBook; self && tabs)
         tabs->addTab(phrase(caption), false, false, 0.0f, false);
   return bool(self);
}

bool GuiFramePrecautions::buildPages()
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   // In the order of kPageCaptions, since the same index picks the caption and the member.
   SimObjectPtr<GuiPrecautionsTabFrame>* pages[] = {&mUnitsTab, &mAbilitiesTab, &mEquipmentTab};
   for (U32 i = 0; i < 3 && self; ++i)
   {
      GuiResizableTabbook* book = mTabBook;
      const std::string caption = phrase(kPageCaptions[i]);
      GuiResizableBox* tabPage = book ? book->getTabPage(caption) : nullptr;
      // A missing tab page ends the loop without failing the build; the pages not reached stay
      // null and the buttons and fields still follow.
      if (!tabPage)
         return bool(self);
      auto* page = new GuiPrecautionsTabFrame(this);
      page->setExtent(tabPage->getExtent());
      SimObjectPtr<GuiPrecautionsTabFrame> kept = registerOrDelete(page);
      // Registering the page may have removed the frame, the page or the book, so all three are
      // checked before the page is put into its tab.
      if (!self || !kept || !mTabBook)
         return bool(self);
      mTabBook->addGuiControl(caption, kept);
      *pages[i] = kept;
   }
   if (GuiResizableTabbook* book = mTabBook; self && book)
      book->selectTab(phrase(kPageCaptions[0]));
   return bool(self);
}

// Creates a button that calls the given method on this frame, registers it under its name and adds
// it. Null means either that the registration failed or that the frame went; buildButtons tells
// the two apart with its own safe pointer.
GuiCallbackButton* GuiFramePrecautions::makeButton(void (GuiFramePrecautions::*action)(),
                                                   const char* name, const char* caption,
                                                   const char* tooltip, const Point2I& at)
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   auto* button = new GuiCallbackButton(this, action);
   button->setStaticField("bitmap", "vexa/client/gui/images/button");
   button->setText(phrase(caption).c_str());
   button->setTooltip(phrase(tooltip));
   button->setPosition(at);
   SimObjectPtr<GuiCallbackButton> kept = registerNamed(button, name);
   if (!self || !kept)
      return nullptr;
   addObject(kept);
   return kept;
}

bool GuiFramePrecautions::buildButtons()
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   const RectI book = mTabBook ? mTabBook->getBounds() : RectI();
   const S32 below = book.point.y + book.extent.y + 3;
   // The 200 is only a first placement, as onRender aligns the right edges using the button's real
   // width. With a book at x 100 and 768 wide, the button starts at 668; if it is 180 wide, the
   // next render moves it to 688.
   mPerformButton = makeButton(&GuiFramePrecautions::onPerform, "GUI_P_PerformButton",
                               "precautions_performaction", "precautions_tooltip_performoperation",
                               Point2I(book.point.x + book.extent.x - 200, below));
   if (self)
      mSkipButton = makeButton(&GuiFramePrecautions::onSkip, "GUI_P_SkipButton", "precautions_skip",
                               "precautions_tooltip_skipoperation", Point2I(book.point.x, below));
   return bool(self);
}

bool GuiFramePrecautions::buildFields()
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   const RectI book = mTabBook ? mTabBook->getBounds() : RectI();
   // The 32 pixels leave a strip between book and fields for the two buttons and the points bar.
   const S32 fieldsY = book.point.y + book.extent.y + 32;
   S32 x = book.point.x;
   for (SimObjectPtr<GuiPlayerField>* field : {&mPlayerField, &mEnemyField})
   {
      if (!self)
         return false;
      auto* made = new GuiPlayerField;
      setField(made, "Background", "");
      made->setPosition(Point2I(x, fieldsY));
      *field = adoptChild(this, made);
      if (GuiPlayerField* added = *field; self && added)
         added->setExtent(kFieldExtent);
      // The second field follows after a gap of 8: with the book at x 100 the fields start at 100
      // and 488.
      x += kFieldExtent.x + 8;
   }
   if (!self)
      return false;
   auto* points = new GuiPrecautionsPointsProgress;
   points->setStaticField("profile", "gui_profile_default");
   // 175 is half of the bar's width of 350, which centres it under the book; the two have to
   // change together.
   points->setPosition(Point2I(book.point.x + book.extent.x / 2 - 175, book.point.y + book.extent.y + 1));
   points->setExtent(Point2I(350, 32));
   SimObjectPtr<GuiPrecautionsPointsProgress> kept = registerNamed(points, "GUI_P_PointsProgress");
   if (!self)
      return false;
   // A points bar that could not be registered is no reason to stop: the member becomes null and
   // the build goes on.
   if (kept)
      addObject(kept);
   mPointsProgress = kept;
   return bool(self);
}

// Children added later are drawn later, so these parts lie above the tab book and the player
// fields.
bool GuiFramePrecautions::buildOverlays()
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   const Point2I book = mTabBook ? mTabBook->getPosition() : Point2I(0, 0);
   auto* timer = new GuiPrecautionsTimer(FirstTurnMs);
   // Elapsed time starts at LeadInMs instead of 0, so that much counts as spent when the ticking
   // begins.
   timer->mElapsed = GuiPrecautionsTimer::LeadInMs;
   timer->setTicking(true);
   mTimer = adoptChild(this, timer);
   if (!self)
      return false;
   auto* identify = new GuiIdentifyTargets;
   identify->setStaticField("profile", "gui_profile_default_modal");
   // Covers the same rectangle as the tab book's background in backgrounds(), so the two have to
   // be moved together. It starts hidden.
   identify->setPosition(Point2I(book.x + 7, book.y + 37));
   identify->setExtent(Point2I(754, 317));
   identify->setBitmap(pictureOf("identify_background").c_str());
   mIdentifyTargets = adoptChild(this, identify);
   if (GuiIdentifyTargets* added = mIdentifyTargets; self && added)
      added->setVisible(false);
   if (!self)
      return false;
   auto* badge = new GuiDetectProbability;
   badge->setPosition(Point2I(book.x + 682, book.y + 12));
   badge->setExtent(Point2I(77, 26));
   mDetectProbability = adoptChild(this, badge);
   if (!self)
      return false;
   auto* hilight = new GuiBitmapCtrl;
   hilight->setStaticField("profile", "gui_profile_default");
   // The field's 380 by 184 plus 4 pixels on each side, matching the offset of 4 in onRender. No
   // position is set here because onRender places the frame each time.
   hilight->setExtent(Point2I(388, 192));
   hilight->setBitmap(pictureOf("hilight_frame").c_str());
   mHilightFrame = adoptChild(this, hilight);
   return bool(self);
}

// The players' names, statuses and race portraits from the current match;
// with several opponents the last one is shown.
void GuiFramePrecautions::setUpPlayers()
{
   // These stay empty when there is no match or a player is not found; the fields are then still
   // set, with an empty name and the bare portrait prefix.
   std::string localName, localRace, enemyName, enemyRace;
   if (GameServer::Match* match = AssemblyPanes::currentMatch())
   {
      if (const GameServer::MatchPlayer* local = match->findPlayer(match->mLocalPlayerId))
      {
         localName = nameMarkup(*match, local->mId);
         localRace = local->getRaceName();
      }
      for (const auto& [id, player] : match->mPlayers)
         if (id != match->mLocalPlayerId && player)
         {
            enemyName = nameMarkup(*match, id);
            enemyRace = player->getRaceName();
         }
   }
   SimObjectPtr<GuiFramePrecautions> self = this;
   // The player's status line names the enemy, so the match has to be read completely first. The
   // names were neutralised by nameMarkup and go into the phrase as they are.
   if (GuiPlayerField* field = mPlayerField)
      field->setPlayer(localName,
                       PrecautionsText::phraseWith("precaution_status_sabotagearmy", {enemyName}),
                       kRacePortrait + localRace);
   if (GuiPlayerField* field = mEnemyField; self && field)
      field->setPlayer(enemyName, "", kRacePortrait + enemyRace);
}

// --- drawing -------------------------------------------------------------------------------------

std::vector<GuiFramePrecautions::Background> GuiFramePrecautions::backgrounds()
{
   const GFXDevice* device = GFXDevice::getActive();
   const Point2I screen = device ? Point2I(S32(device->getCurrentVideoMode().width),
                                           S32(device->getCurrentVideoMode().height))
                                 : getExtent();
   // The rectangles are worked out from the children's current positions at each call, so the
   // pictures follow a book or field that moves; a missing child counts as lying at 0, 0.
   const Point2I m = mTabBook ? mTabBook->getPosition() : Point2I(0, 0);
   const Point2I player = mPlayerField ? mPlayerField->getPosition() : Point2I(0, 0);
   const Point2I enemy = mEnemyField ? mEnemyField->getPosition() : Point2I(0, 0);
   const Point2I pane(366, 147);
   // Listed in drawing order: the full screen, the book over it, then the panes. The four panes
   // leave 14 pixels between them both ways: 11 + 366 = 377 against 391, and 41 + 147 = 188
   // against 202.
   return {
       {&mPrecautionBackground, RectI(Point2I(0, 0), screen)},
       {&mTabbookBackground, RectI(m + Point2I(7, 37), Point2I(754, 317))},
       {&mYourPrecautionsBackground, RectI(m + Point2I(11, 41), pane)},
       {&mEnemyTargetsBackground, RectI(m + Point2I(391, 41), pane)},
       {&mPrecautionInfoBackground, RectI(m + Point2I(11, 202), pane)},
       {&mTargetInfoBackground, RectI(m + Point2I(391, 202), pane)},
       {&mPlayerBackground, RectI(player + Point2I(7, 7), Point2I(366, 170))},
       {&mEnemyBackground, RectI(enemy + Point2I(7, 7), Point2I(366, 170))},
   };
}

void GuiFramePrecautions::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   // Only x is corrected here; y stays as buildButtons set it.
   if (GuiCallbackButton* perform = mPerformButton; perform && mTabBook)
   {
      const RectI book = mTabBook->getBounds();
      perform->setPosition(Point2I(book.point.x + book.extent.x - perform->getExtent().x,
                                   perform->getPosition().y));
   }
   GFXDevice* device = GFXDevice::getActive();
   // The rectangles are used without adding offset, so they line up with the children as long as
   // the frame sits at the screen's origin. A picture that did not load is skipped.
   for (const Background& background : backgrounds())
      if (GFXTextureObject* texture = *background.texture)
      {
         // The modulation colour is state of the device shared by all drawing; without the reset a
         // picture could take on the tint of an earlier draw.
         device->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
         device->drawBitmapSubRect(texture, background.rect,
                                   RectI(Point2I(0, 0), getBitmapExtent(texture)));
      }
   // Placed before the parent renders, so the highlight is drawn at the right field in this same
   // pass.
   GuiPlayerField* onTurn = mYourTurn ? mPlayerField : mEnemyField;
   if (GuiBitmapCtrl* hilight = mHilightFrame; hilight && onTurn)
      hilight->setPosition(onTurn->getPosition() - Point2I(4, 4));
   Parent::onRender(offset, updateRect);
   // Last, and only if the frame outlived the rendering of its children; nothing touches a member
   // after it.
   if (self)
      updateCountdowns();
}

// --- removal -------------------------------------------------------------------------------------

void GuiFramePrecautions::onRemove()
{
   // The tooltips are taken back while the buttons still exist, as the next step deletes them.
   for (GuiCallbackButton* button : {mPerformButton.getObject(), mSkipButton.getObject()})
      if (button)
         button->clearTooltip();
   // The pages are listed although they sit inside the tab book: their safe pointers turn null if
   // the book takes them along.
   deleteParts(mTabBook, mPerformButton, mSkipButton, mPointsProgress, mPlayerField, mEnemyField,
               mUnitsTab, mAbilitiesTab, mEquipmentTab, mTimer, mIdentifyTargets,
               mDetectProbability, mHilightFrame);
   // Assigning null drops this frame's reference to each texture.
   for (GFXTexHandle* texture :
        {&mPrecautionBackground, &mYourPrecautionsBackground, &mEnemyTargetsBackground,
         &mPrecautionInfoBackground, &mTargetInfoBackground, &mPlayerBackground, &mEnemyBackground,
         &mTabbookBackground})
      *texture = nullptr;
   mPendingPrecautions.clear();
   Parent::onRemove();
}
} // namespace Thaumarchs
