/*
 * Builds the hero customisation screen, turns clicks into choices and shows them on two models.
 * Buttons change an index or the turning mode in the frame; applyCustomization copies the indices
 * into one data object that both models share, while tick reads the mode and turns the current
 * model. Building follows a fixed order: the models and the shared data come before the catalogue,
 * and the catalogue before the palette. Registering a control can run scripts, so safe pointers
 * are tested again between steps. sendCustomization reads the same indices again for the message.
 */
#include "stormgild/gui/armyHq/customizeFrame.h"

#include "game/objects/tsStatic.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/armyHq/customizeWindow.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/kit/guiExTextEditCtrl.h"
#include "stormgild/gui/heroScene.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/utility/unitCustomizeData.h"
#include "terrain/sun.h"

namespace Thaumarchs
{
// Registers the classes that scripts may create by name. CustomizeChoiceButton is left out because
// it is abstract.
IMPLEMENT_CONOBJECT(CustomizeFrame);
IMPLEMENT_CONOBJECT(GenderButton);
IMPLEMENT_CONOBJECT(ColorButton);
IMPLEMENT_CONOBJECT(CustomizeButton);
IMPLEMENT_CONOBJECT(RotationButton);

namespace
{
const char* const kArmyHqPictures = "vexa/client/gui/lobby/images/armyhq/";
const char* const kChoicePressed = "vexa/client/gui/precautions/precaution_button_depressed";
const char* const kChoiceHover = "vexa/client/gui/images/button_hilight";
const char* const kCustomizeSky = "vexa/data/islands/pve/skySphere/skysphere.dts";
constexpr S32 kMaleId = 1, kFemaleId = 2, kGroundId = 3;
// Numbered the other way round from the unit ids above: female is 1 here but 2 there. These values
// go into the message, the ids to makeHeroFigure, and the two must not be mixed.
constexpr U32 kFemaleGender = 1, kMaleGender = 2;

std::string customizePicture(const char* name)
{
   return std::string(kArmyHqPictures) + name;
}

// Looks up the name the frame gives itself in onAdd. The turning buttons need this, since they are
// children of the frame's parent. Null when the name is missing or belongs to another class.
CustomizeFrame* findCustomizeFrame()
{
   return dynamic_cast<CustomizeFrame*>(Sim::findObject("CustomizationFrame"));
}

CustomizeWindow* findCustomizeWindow()
{
   return dynamic_cast<CustomizeWindow*>(Sim::findObject("CustomizeWindow"));
}

// index + step within 0 .. count - 1, wrapping at both ends; count 0 or
// less leaves the index as it is.
S32 stepCyclic(S32 index, S32 count, bool forward)
{
   if (count <= 0)
      return index;
   // With 3 entries, 2 steps forward to 0. Testing >= also brings an index beyond the end back to
   // 0.
   if (forward)
      return index + 1 >= count ? 0 : index + 1;
   // With 3 entries, 0 steps back to 2, and so does an index beyond the end, such as 5.
   return index <= 0 || index > count ? count - 1 : index - 1;
}
} // namespace

// --- the buttons ---------------------------------------------------------------------------------

bool CustomizeChoiceButton::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The paths come from the derived class at this moment, so whatever they depend on (mFemale,
   // mIconPath) must be set before the button is registered.
   mIcon.setFromFile(iconPath().c_str(), &GFXDefaultGUIProfile);
   mHover.setFromFile(kChoiceHover, &GFXDefaultGUIProfile);
   mPressed.setFromFile(kChoicePressed, &GFXDefaultGUIProfile);
   mFrame.setFromFile(framePath(), &GFXDefaultGUIProfile);
   return true;
}

// The order of drawing is the order of layers: icon at the bottom, then hover, then pressed, with
// the frame on top.
void CustomizeChoiceButton::onRender(Point2I offset, const RectI&)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // White leaves the pictures in their own colours; a modulation left by an earlier control would
   // tint them.
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   if (GFXTextureObject* icon = mIcon)
   {
      if (stretchesIcon())
         device->drawBitmapInRect(icon, RectI(offset, getExtent()));
      else
         device->drawBitmapAt(icon, offset);
   }
   // Hover needs an active button, while the pressed picture below depends only on the state.
   if (mMouseOver && mActive && mHover)
      device->drawBitmapAt(mHover, offset);
   if (mStateOn && mPressed)
      device->drawBitmapAt(mPressed, offset);
   if (GFXTextureObject* frame = mFrame)
      device->drawBitmapAt(frame, offset);
}

bool GenderButton::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The female button starts pressed, which matches the gender onAdd of the frame selects last.
   mStateOn = mFemale;
   return true;
}

std::string GenderButton::iconPath() const
{
   return customizePicture(mFemale ? "woman_icon.png" : "man_icon");
}

const char* GenderButton::framePath() const
{
   return "vexa/client/gui/combat/images/main_action_button_frame_ability.png";
}

void GenderButton::onMouseUp(const GuiEventInfo& event)
{
   // The parent's handler may run a script that deletes this button. The safe pointer then turns
   // null, and no member may be touched.
   SimObjectPtr<GenderButton> self = this;
   Parent::onMouseUp(event);
   if (!self)
      return;
   // Only the current model changes. Both models already carry every choice, so nothing has to be
   // applied again.
   if (auto* frame = dynamic_cast<CustomizeFrame*>(getParent()))
      frame->selectGender(mFemale);
}

const char* ColorButton::framePath() const
{
   return "vexa/client/gui/lobby/images/armyhq/hq_buttonframe_gold";
}

void ColorButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<ColorButton> self = this;
   Parent::onMouseUp(event);
   // Palette places beyond the pattern's variations are inactive, so a click there cannot choose a
   // colour that does not exist.
   if (!self || !mActive)
      return;
   if (CustomizeFrame* frame = findCustomizeFrame())
   {
      frame->mColourIndex = mIndex;
      frame->applyCustomization();
   }
}

void CustomizeButton::onMouseUp(const GuiEventInfo& event)
{
   // Tested before the parent's handler, so an inactive button does not run that either.
   if (!mActive)
      return;
   SimObjectPtr<CustomizeButton> self = this;
   Parent::onMouseUp(event);
   // An option of -1 means the button was never given a choice to step.
   if (!self || mOption == -1)
      return;
   if (auto* frame = dynamic_cast<CustomizeFrame*>(getParent()))
      frame->stepOption(mOption, mForward);
}

void RotationButton::onMouseDown(const GuiEventInfo& event)
{
   SimObjectPtr<RotationButton> self = this;
   Parent::onMouseDown(event);
   if (!self)
      return;
   // Only the mode is set here; tick does the turning for as long as the mode stays.
   if (CustomizeFrame* frame = findCustomizeFrame())
      frame->mRotationMode = mRotation;
   // With the mouse captured, the release arrives here even when the pointer has left the button.
   // Otherwise the mode could stay set and the model go on turning.
   captureMouse();
}

void RotationButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<RotationButton> self = this;
   Parent::onMouseUp(event);
   if (!self)
      return;
   // Idle leaves the yaw where it is, so the model keeps the angle it was turned to.
   if (CustomizeFrame* frame = findCustomizeFrame())
      frame->mRotationMode = CustomizeFrame::Idle;
   releaseMouse();
}

// --- building ------------------------------------------------------------------------------------

CustomizeFrame::CustomizeFrame() = default;

CustomizeFrame::~CustomizeFrame() = default;

// The member is a pointer to SimObject, so the getter casts it. The result is null once the object
// is deleted or when it is no Unit; the getters below work alike.
Unit* CustomizeFrame::getMaleModel() const
{
   return dynamic_cast<Unit*>(mMaleModel.getObject());
}

Unit* CustomizeFrame::getFemaleModel() const
{
   return dynamic_cast<Unit*>(mFemaleModel.getObject());
}

Unit* CustomizeFrame::getCurrentModel() const
{
   return dynamic_cast<Unit*>(mCurrentModel.getObject());
}

Unit* CustomizeFrame::getGround() const
{
   return dynamic_cast<Unit*>(mGround.getObject());
}

TSStatic* CustomizeFrame::getSky() const
{
   return dynamic_cast<TSStatic*>(mSky.getObject());
}

Sun* CustomizeFrame::getSun() const
{
   return dynamic_cast<Sun*>(mSun.getObject());
}

GuiDynamicTextEdit* CustomizeFrame::getNameEdit() const
{
   return dynamic_cast<GuiDynamicTextEdit*>(mNameEdit.getObject());
}

GuiDropshadowText* CustomizeFrame::getNameLabel() const
{
   return dynamic_cast<GuiDropshadowText*>(mNameLabel.getObject());
}

bool CustomizeFrame::isFemaleCurrent() const
{
   // The first test matters when there are no models: two null pointers are equal and would count
   // as female.
   return mCurrentModel && mCurrentModel == mFemaleModel;
}

// Null when the figure cannot be made. The floor is built here too, as a Unit, which lets tick
// turn it like a model.
Unit* CustomizeFrame::makeModel(S32 unitId, const char* model, const char* prefix, const Point3F& position)
{
   Unit* figure = makeHeroFigure(unitId, model, prefix);
   if (!figure)
      return nullptr;
   figure->setScale(Point3F(1.0f, 1.0f, 1.0f));
   figure->setPositionYaw(position, Point3F(0.0f, 0.0f, 0.0f));
   return figure;
}

bool CustomizeFrame::onAdd()
{
   setScreenField(this, "Background", customizePicture("custom_th_background.png"));
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<CustomizeFrame> self = this;
   // The colour and turning buttons find the frame by this name.
   assignName("CustomizationFrame");
   const auto label = [this](const Point2I& position, const char* phrase)
   {
      auto* text = new GuiMLTextCtrl;
      text->setPosition(position);
      text->setExtent(Point2I(212, 16));
      const std::string content = "<just:center>" + screenPhrase(phrase);
      return buildScreenChild(this, text, nullptr, {{"text", content.c_str()}});
   };
   mGenderLabel = label(Point2I(8, 12), "customize_gender");
   if (self)
      mPatternLabel = label(Point2I(8, 133), "customize_pattern");
   if (self)
      mColourLabel = label(Point2I(8, 163), "customize_soul_color");
   // Both buttons are in radio group 4 and the palette is in group 1, so choosing a colour does
   // not release the gender. mFemale is set before registration, when the button reads it for its
   // icon and state.
   const auto gender = [this](bool female, const Point2I& position)
   {
      auto* button = new GenderButton;
      button->mFemale = female;
      button->setPosition(position);
      button->setExtent(Point2I(40, 40));
      return buildScreenChild(this, button, nullptr, {{"groupNum", "4"}, {"buttonType", "RadioButton"}});
   };
   if (self)
      mFemaleButton = gender(true, Point2I(73, 34));
   if (self)
      mMaleButton = gender(false, Point2I(115, 34));
   const auto pattern = [this](bool forward, const Point2I& position)
   {
      auto* button = new CustomizeButton;
      button->mForward = forward;
      button->mOption = OptionPattern;
      button->setPosition(position);
      button->setExtent(Point2I(25, 25));
      const std::string bitmap = customizePicture(forward ? "right_button" : "left_button");
      return buildScreenChild(this, button, nullptr, {{"bitmap", bitmap.c_str()}});
   };
   if (self)
      mPatternLeft = pattern(false, Point2I(50, 130));
   if (self)
      mPatternRight = pattern(true, Point2I(154, 130));
   if (!self)
      return false;
   // The models stand 15 units apart. Choosing a gender moves the preview's goal from one to the
   // other and hides neither.
   mMaleModel = makeModel(kMaleId, "Thaumarch", "CustomizeFrame", Point3F(0.0f, 0.0f, 0.0f));
   if (self)
      mFemaleModel = makeModel(kFemaleId, "FemaleThaumarch", "CustomizeFrame", Point3F(15.0f, 0.0f, 0.0f));
   if (!self)
      return false;
   // Needed before loadCatalogue: applyCustomization does nothing while this is null.
   mCustomization = std::make_shared<UnitCustomizeData>();
   selectGender(false);
   loadCatalogue();
   // The last selection counts, so the screen opens with the female model current.
   selectGender(true);
   applyCustomization();
   mSky = makeHeroSceneShape(kCustomizeSky, Point3F(15.0f, 15.0f, 15.0f), Point3F(0.0f, 0.0f, -30.0f), true);
   if (self)
      mGround = makeModel(kGroundId, "CustomizationGround", "CustomizationGround", Point3F(0.0f, 0.0f, 0.0f));
   if (!self)
      return false;
   // Comes after loadCatalogue, because the number of active colours is read from the loaded
   // pattern.
   buildPalette();
   if (!self)
      return false;
   createSun();
   // Holds the yaw at 0 on every tick until a turning button changes the mode.
   mRotationMode = ResetTurn;
   // Ticking starts last, when the models and the scene have been built.
   setTicking(true);
   return self != nullptr;
}

void CustomizeFrame::createSun()
{
   // The old sun goes first, so a repeated call does not leave two.
   deleteParts(mSun);
   mSun = makeHeroSun();
}

// The onWake script, and those of the controls it builds, may delete the
// frame or its buttons.
bool CustomizeFrame::onWake()
{
   SimObjectPtr<CustomizeFrame> self = this;
   // Calls GuiControl's onWake by name, so an onWake of GuiResizableBox would not run.
   if (!GuiControl::onWake() || !self)
      return false;
   // Made once: a later wake keeps them and the name typed so far.
   if (!mNameEdit)
      buildWakeControls();
   if (!self)
      return false;
   // Done on every wake, also when the controls are kept. CustomizeButton::onMouseUp returns at
   // once for an inactive button.
   for (const SimObjectPtr<CustomizeButton>* button : {&mPatternLeft, &mPatternRight})
      if (CustomizeButton* held = button->getObject())
         held->setActive(false);
   return self != nullptr;
}

// Each control's registration runs its scripts, which may delete the frame
// or its parent: every part is kept only while the frame is still there,
// and the building stops as soon as either is gone.
void CustomizeFrame::buildWakeControls()
{
   SimObjectPtr<GuiControl> parent = getParent();
   if (!parent)
      return;
   SimObjectPtr<CustomizeFrame> self = this;
   const Point2I at = getPosition();
   const Point2I size = getExtent();
   const auto alive = [&] { return self && parent; };
   // The pointer to member names the field to fill. It is written only if the frame outlived the
   // registration, since the field is part of the frame.
   const auto turn = [&](SimObjectPtr<RotationButton> CustomizeFrame::*part, S32 rotation,
                         const char* picture, const Point2I& position)
   {
      if (!alive())
         return;
      auto* button = new RotationButton;
      button->mRotation = rotation;
      button->setPosition(position);
      button->setExtent(Point2I(25, 25));
      const std::string bitmap = customizePicture(picture);
      RotationButton* built = buildScreenChild(parent, button, nullptr, {{"bitmap", bitmap.c_str()}});
      if (self)
         this->*part = built;
   };
   // Placed from the frame's lower right corner. For a frame at (10, 20) sized (200, 300), reset
   // is at (239, 320), left at (226, 346) and right at (252, 346), so reset is centred above the
   // pair.
   turn(&CustomizeFrame::mReset, ResetTurn, "reset_button",
        Point2I(at.x + size.x + 29, at.y + size.y));
   turn(&CustomizeFrame::mTurnLeft, TurnLeft, "turn_left_button",
        Point2I(at.x + size.x + 16, at.y + size.y + 26));
   turn(&CustomizeFrame::mTurnRight, TurnRight, "turn_right_button",
        Point2I(at.x + size.x + 42, at.y + size.y + 26));
   if (!alive())
      return;
   auto* edit = new GuiDynamicTextEdit;
   edit->setPosition(Point2I(at.x + 16, at.y + 375));
   edit->setExtent(Point2I(200, 16));
   GuiDynamicTextEdit* builtEdit =
       buildScreenChild(parent, edit, nullptr,
                        {{"profile", "gui_profile_default"}, {"maxLength", "256"}, {"historySize", "10"}});
   if (!self)
      return;
   mNameEdit = builtEdit;
   if (!parent)
      return;
   auto* label = new GuiDropshadowText;
   // The position is read back from the edit, which its scripts may have moved; the fixed place
   // serves if the edit is gone. The label goes 16 above: an edit at y 395 puts it at 379.
   const Point2I editAt = mNameEdit ? mNameEdit->getPosition() : Point2I(at.x + 16, at.y + 375);
   label->setPosition(Point2I(editAt.x, editAt.y - 16));
   label->setExtent(Point2I(200, 16));
   GuiDropshadowText* builtLabel =
       buildScreenChild(parent, label, nullptr,
                        {{"profile", "gui_profile_default"},
                         {"textprofile", "gui_profile_small_ml_text"},
                         {"shadowprofile", "gui_profile_small_ml_text_shadow"}});
   if (!self)
      return;
   mNameLabel = builtLabel;
   if (GuiDropshadowText* held = getNameLabel())
      held->setText(screenPhrase("customize_entername"));
   // showNameEntry may have been called before these controls existed; this applies the state it
   // stored.
   if (self)
      showNameEntry(mNameEntryShown);
}

void CustomizeFrame::showNameEntry(bool shown)
{
   // Stored even without controls, so that buildWakeControls can apply it later.
   mNameEntryShown = shown;
   for (GuiControl* control : {mNameEdit.getObject(), mNameLabel.getObject()})
      if (control)
         control->setVisible(shown);
}

void CustomizeFrame::onRemove()
{
   // Stopped first, so no tick is asked for while the models are being deleted.
   setTicking(false);
   // The name entry and turning buttons are children of the parent, and the models and scene
   // objects are not added to the frame here, so they are deleted by hand.
   deleteParts(mMaleModel, mFemaleModel, mSky, mGround, mSun, mGenderLabel, mPatternLabel, mColourLabel,
               mNameEdit, mNameLabel, mTurnLeft, mTurnRight, mReset);
   for (SimObjectPtr<ColorButton>& button : mColourButtons)
      deleteParts(button);
   mColourButtons.clear();
   Parent::onRemove();
}

// --- choices -------------------------------------------------------------------------------------

void CustomizeFrame::loadCatalogue()
{
   // Starts from an empty catalogue, so loading again does not build on the earlier contents. The
   // indices go back to 0 because an old one may lie beyond the new lists.
   mCatalogue = CustomizationCatalogue();
   mCatalogue.load();
   mPatterns = mCatalogue.getPatterns();
   mPatternIndex = 0;
   mColourIndex = 0;
   mHeads = mCatalogue.getHeads();
   mHeadIndex = 0;
   applyCustomization();
}

S32 CustomizeFrame::chosenVariations() const
{
   if (mPatternIndex < 0 || mPatternIndex >= S32(mPatterns.size()))
      return 0;
   // A negative count from the catalogue is taken as no variations.
   return std::max(0, mPatterns[mPatternIndex].variations);
}

void CustomizeFrame::buildPalette()
{
   // The old buttons are deleted before new ones are made, as each pattern has its own variations.
   for (SimObjectPtr<ColorButton>& button : mColourButtons)
      deleteParts(button);
   mColourButtons.clear();
   SimObjectPtr<CustomizeFrame> self = this;
   const S32 variations = chosenVariations();
   for (S32 i = 0; i < PaletteSize && self; i++)
   {
      auto* button = new ColorButton;
      // Four columns, 42 apart: place 5 is column 1 of row 1, at (73, 223).
      button->setPosition(Point2I((i % 4) * 42 + 31, (i / 4) * 42 + 181));
      button->setExtent(Point2I(41, 41));
      const bool chosen = i < variations;
      // With 6 variations, places 0 to 5 show their textures and 6 to 15 the empty picture. The
      // path is set before registration, when the button loads its icon.
      button->mIconPath = chosen ? mCatalogue.variationTexture(mPatternIndex, i) : EmptyColour;
      setScreenField(button, "groupNum", "1");
      setScreenField(button, "buttonType", "RadioButton");
      SimObjectPtr<ColorButton> held = registerOrDelete(button);
      // A button that could not be registered is left out and the loop goes on; once the frame is
      // gone, the loop condition ends it.
      if (!held || !self)
         continue;
      held->mIndex = i;
      held->setActive(chosen);
      addObject(held);
      mColourButtons.push_back(held);
   }
   mVariationCount = variations;
}

void CustomizeFrame::applyCustomization()
{
   if (!mCustomization)
      return;
   // The casts to unsigned rely on the indices never being negative; stepCyclic keeps an index of
   // 0 or more that way.
   mCustomization->headIndex = U32(mHeadIndex);
   mCustomization->patternIndex = U32(mPatternIndex);
   mCustomization->variationIndex = U32(mColourIndex);
   for (Unit* model : {getFemaleModel(), getMaleModel()})
      if (model)
      {
         // Both models hold the same object, so one write reaches both, but each still has to be
         // told to apply it.
         model->setSharedUnitInfo(mCustomization);
         model->applyCustomization();
      }
}

void CustomizeFrame::stepOption(S32 option, bool forward)
{
   switch (option)
   {
   case OptionHead: mHeadIndex = stepCyclic(mHeadIndex, S32(mHeads.size()), forward); break;
   case OptionPattern:
   // Two option numbers step the pattern. The palette is rebuilt with it, since its colours are
   // the pattern's variations.
   case OptionPatternAlso:
      mPatternIndex = stepCyclic(mPatternIndex, S32(mPatterns.size()), forward);
      buildPalette();
      break;
   // Steps within the count buildPalette stored, which may be larger than the places shown.
   case OptionColour: mColourIndex = stepCyclic(mColourIndex, mVariationCount, forward); break;
   // An unknown option leaves without applying anything.
   default: return;
   }
   applyCustomization();
}

void CustomizeFrame::selectGender(bool female)
{
   mCurrentModel = female ? mFemaleModel : mMaleModel;
   Unit* current = getCurrentModel();
   // The goal is raised by HeroPreviewHeight above the model's position. Without the window the
   // gender still changes and only the view stays.
   if (CustomizeWindow* window = findCustomizeWindow(); window && current)
      window->mGoal = current->getPosition() + Point3F(0.0f, 0.0f, HeroPreviewHeight);
}

void CustomizeFrame::sendCustomization()
{
   UnitCustomizeData data;
   // The gender is set only in this separate object; the data shared by the models does not
   // receive it here. With no current model the male value is sent.
   data.baseValue = isFemaleCurrent() ? kFemaleGender : kMaleGender;
   data.patternIndex = U32(mPatternIndex);
   data.headIndex = U32(mHeadIndex);
   data.variationIndex = U32(mColourIndex);
   const GuiDynamicTextEdit* edit = getNameEdit();
   // Without the edit control the name is empty; otherwise the text goes out as typed, with no
   // check here.
   const std::string name = edit ? edit->getText() : std::string();
   auto message = std::make_shared<GameServer::CustomizeMessage>(data, name);
   GameServer::ServerCoupling::getInstance()->connectWithCustomizeRequest(std::move(message));
}

// --- turning -------------------------------------------------------------------------------------

void CustomizeFrame::tick()
{
   Unit* model = getCurrentModel();
   if (!model)
      return;
   // Each model keeps its own turn: choosing the other gender shows that
   // model as it was left.
   F32 yaw = heroYaw(*model);
   // One step per tick while a button is held, so the speed follows the tick rate. Idle falls to
   // the default and keeps the yaw.
   switch (mRotationMode)
   {
   case TurnRight: yaw += HeroTurnStep; break;
   case TurnLeft: yaw -= HeroTurnStep; break;
   case ResetTurn: yaw = 0.0f; break;
   default: break;
   }
   const Point3F rotation(0.0f, 0.0f, yaw);
   const Point3F position = model->getPosition();
   model->setPositionYaw(position, rotation);
   // The drawn position is set as well, because interpolate is empty and would not bring it along.
   model->setRenderPositionYaw(position, rotation);
   // One floor serves both models: it takes the current model's place and yaw, so it moves across
   // when the gender changes.
   if (Unit* ground = getGround())
   {
      ground->setPositionYaw(position, rotation);
      ground->setRenderPositionYaw(position, rotation);
   }
}

// Both models are animated, also the one not chosen, so neither stands frozen when the view moves
// to it.
void CustomizeFrame::advanceFrame(F32 seconds)
{
   for (Unit* model : {getMaleModel(), getFemaleModel()})
      if (model)
      {
         model->setActionThreadByName("Idle01", false, true, true);
         model->advanceAnimThreads(seconds);
         model->advanceActionThread();
         model->updateMountedEffects(seconds);
      }
}
} // namespace Thaumarchs
