// The viewer's set-up runs scripts (the list's files, every registration's
// onAdd, the unit type's "createUnitDataBlock") and its tear-down one more
// ("clientCmdMissionEnd"); any of them may delete the viewer or a model. The
// viewer holds itself by a safe pointer around each and stops once gone;
// models are kept by safe pointers and skipped once deleted.
#include "stormgild/gui/viewer/guiModelViewer.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/heroScene.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/gui/viewer/grid.h"
#include "stormgild/gui/viewer/viewerPanels.h"
#include "stormgild/unit/body/unitResources.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/unitCustomizeData.h"
#include "terrain/sun.h"

#include <cstdio>
#include <cstdlib>

namespace Thaumarchs
{
namespace Viewer
{
IMPLEMENT_CONOBJECT(GuiModelViewer);

namespace
{
// The check box under the panels' corner.
const Point2I kCheckBoxExtent(200, 20);
constexpr S32 kCheckBoxLeft = 8;
constexpr S32 kCheckBoxAboveBottom = 25;
// The sun's direction; its other fields are the hero scene's, turned round.
const Point3F kSunDirection(0.0f, -1.0f, -0.4f);
constexpr const char* kSunAzimuth = "180";
constexpr const char* kCleanupGroup = "ClientMissionCleanup";
// Models of these names wear an (empty) customisation, as heroes do.
bool isHeroModel(const std::string& name)
{
   return name == "thaumarch" || name == "femalethaumarch";
}
} // namespace

const std::vector<std::string>& GuiModelViewer::setupScripts()
{
   static const std::vector<std::string> scripts = [] {
      std::vector<std::string> list = {
          "vexa/server/scripts/avatars/modelmap.cs",
          "common/client/mission.cs",
          "common/clifffogEmitter.cs",
          "common/IgniteEmitter.cs",
          "vexa/data/basekit.fps/server/scripts/chimneyfire.cs",
          "vexa/data/basekit.fps/server/scripts/crossbow.cs",
          "vexa/data/basekit.fps/server/scripts/player.cs",
      };
      for (const char* effect : {"Blackcloud", "Blood", "bluefire", "CastSpecial", "Covenant", "fire",
                                 "FireMissiles", "forest", "fxlights", "GnosisMissiles", "Heals",
                                 "hiteffects", "Lightning", "NihilimLamps", "player", "Poison",
                                 "projectileDebris", "Smoke", "UnitDust", "water"})
         list.push_back(std::string("vexa/server/scripts/fx/") + effect + ".cs");
      list.push_back("common/client/metrics.cs");
      return list;
   }();
   return scripts;
}

GuiModelViewer::GuiModelViewer() = default;

// The grid and the models stay registered (they are released, not
// deleted); the timer goes with the viewer and leaves the tick list.
GuiModelViewer::~GuiModelViewer() = default;

LobbyRenderWindow* GuiModelViewer::getView() const
{
   return mView;
}

Grid* GuiModelViewer::getGrid() const
{
   return mGrid;
}

ModelCtrl* GuiModelViewer::getModelCtrl() const
{
   return mModelCtrl;
}

ImagesCtrl* GuiModelViewer::getImagesCtrl() const
{
   return mImagesCtrl;
}

StatisticsCtrl* GuiModelViewer::getStatisticsCtrl() const
{
   return mStatisticsCtrl;
}

GuiCallbackCheckBox* GuiModelViewer::getGroundCheckBox() const
{
   return mGroundCheckBox;
}

GuiModelViewer* GuiModelViewer::ofChild(const GuiControl* control)
{
   return control ? dynamic_cast<GuiModelViewer*>(control->getParent()) : nullptr;
}

// --- set-up and tear-down ------------------------------------------------------------------------

bool GuiModelViewer::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiModelViewer> self = this;
   // The viewer fills the screen, whatever extent its maker gave it.
   const Point2I screen = currentScreenSize();
   resize(getPosition(), screen);
   runSetupScripts();
   if (!self)
      return true;
   Con::evaluatef("preloadClientDataBlocks();");
   if (!self)
      return true;
   // The mission scripts put their client objects in this group; it lies in
   // the root group as a script's would, and outlives the viewer.
   if (!Sim::findObject(kCleanupGroup))
   {
      auto* group = new SimGroup;
      group->assignName(kCleanupGroup);
      if (SimGroup* made = registerOrDelete(group))
         Sim::getRootGroup()->addObject(made);
   }
   if (!self || !makeView(screen))
      return true;
   makeSun();
   makeGrid();
   if (!self)
      return true;
   Platform::lockMouse(true);
   if (!makePanels())
      return true;
   startTimer();
   if (!makeGroundCheckBox(screen))
      return true;
   mSpread = 2.0f;
   mNumModels = 1;
   return true;
}

void GuiModelViewer::runSetupScripts()
{
   SimObjectPtr<GuiModelViewer> self = this;
   for (const std::string& script : setupScripts())
   {
      // A missing file is reported by the script engine ("Missing file");
      // the set-up goes on without it.
      const std::string ran = Con::executef(2, "exec", script.c_str());
      if (std::atoi(ran.c_str()) == 0)
         Con::warnf("Model viewer: skipped the script %s", script.c_str());
      if (!self)
         return;
   }
}

bool GuiModelViewer::makeView(const Point2I& screen)
{
   SimObjectPtr<GuiModelViewer> self = this;
   mView = LobbyRenderWindow::addToolView(this, screen, {F32(PanLimit), MaxDistance, MinDistance, PanSpeed});
   return self && mView;
}

void GuiModelViewer::makeSun()
{
   Sun* sun = makeHeroSun();
   if (!sun)
      return;
   setScreenField(sun, "azimuth", kSunAzimuth);
   sun->setDirection(kSunDirection);
   mSun = sun;
}

void GuiModelViewer::makeGrid()
{
   auto* grid = new Grid;
   grid->makeClientOnly();
   mGrid = registerOrDelete(grid);
}

bool GuiModelViewer::makePanels()
{
   SimObjectPtr<GuiModelViewer> self = this;
   auto* models = new ModelCtrl;
   models->setExtent(Point2I(ModelCtrl::Width, ModelCtrl::Height));
   mModelCtrl = adoptChildAt<ModelCtrl>(this, models, nullptr, Point2I(0, 0),
                                        Point2I(ModelCtrl::Width, ModelCtrl::Height));
   if (!self)
      return false;
   const S32 imagesLeft = mModelCtrl ? mModelCtrl->getExtent().x : ModelCtrl::Width;
   mImagesCtrl = adoptChildAt<ImagesCtrl>(this, new ImagesCtrl, nullptr, Point2I(imagesLeft, 0),
                                          Point2I(ImagesCtrl::Width, ImagesCtrl::Height));
   if (!self)
      return false;
   const Point2I statisticsAt(getExtent().x - StatisticsCtrl::Width, 0);
   mStatisticsCtrl = adoptChildAt<StatisticsCtrl>(this, new StatisticsCtrl, nullptr, statisticsAt,
                                                  Point2I(StatisticsCtrl::Width, StatisticsCtrl::Height));
   return self != nullptr;
}

// The per-frame advance runs whatever the ticking flag says; the 32 ms tick
// stays off.
void GuiModelViewer::startTimer()
{
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTicking(true);
   mTimer->setAdvanceFrameCallback(&GuiModelViewer::advanceModels);
   mTimer->setTicking(false);
}

bool GuiModelViewer::makeGroundCheckBox(const Point2I& screen)
{
   SimObjectPtr<GuiModelViewer> self = this;
   auto* box = new GuiCallbackCheckBox(this, &GuiModelViewer::onDisplayGround);
   box->resize(Point2I(kCheckBoxLeft, screen.y - kCheckBoxAboveBottom), kCheckBoxExtent);
   mGroundCheckBox = buildScreenChild<GuiCallbackCheckBox>(
       this, box, nullptr,
       {{"profile", "gui_profile_checkbox"}, {"autoSizeWidth", "true"}});
   if (!self)
      return false;
   if (GuiCallbackCheckBox* made = mGroundCheckBox)
      setScreenField(made, "text", screenPhrase("viewer_display_ground"));
   showGround(false);
   return self != nullptr;
}

void GuiModelViewer::onRemove()
{
   SimObjectPtr<GuiModelViewer> self = this;
   deleteParts(mView, mSun);
   Con::evaluatef("clientCmdMissionEnd();");
   if (self)
      Parent::onRemove();
}

// --- the models ----------------------------------------------------------------------------------

Point3F GuiModelViewer::getModelPosition(S32 index) const
{
   const F32 n = F32(mNumModels);
   const F32 s = mSpread;
   const F32 column = F32(index / 2);
   const F32 row = F32(index % 2);
   return Point3F((column - n * 0.25f + 0.5f) * s, row * s - 0.5f * s, 0.0f);
}

std::vector<Unit*> GuiModelViewer::getModels() const
{
   std::vector<Unit*> live;
   for (const SimObjectPtr<Unit>& model : mModels)
      if (Unit* unit = model)
         live.push_back(unit);
   return live;
}

void GuiModelViewer::deleteModels()
{
   std::vector<SimObjectPtr<Unit>> old;
   old.swap(mModels);
   for (SimObjectPtr<Unit>& model : old)
      deleteIfSet(model);
}

void GuiModelViewer::setModel(const std::string& name)
{
   SimObjectPtr<GuiModelViewer> self = this;
   deleteModels();
   if (!self)
      return;
   auto* type = new UnitType;
   type->setUnitId(0);
   type->setUnitName("ViewedModel");
   type->setUnitModel(name);
   type->setDatablockPrefix("ModelviewModel");
   type->setHitPoints(100.0f);
   SimObjectPtr<UnitType> held = registerOrDelete(type);
   if (!held)
      return;
   // The datablock method keeps a datablock of the name it makes; the one
   // an earlier model left (its figures are gone) would show that model
   // again, so it goes first.
   if (SimObject* old = Sim::findObject(Unit::typeDataBlockName(*held).c_str()))
      old->deleteObject();
   if (held && self)
      Con::executefObject(held, 1, "createUnitDataBlock");
   for (S32 index = 0; held && self && index < mNumModels; ++index)
   {
      SimObjectPtr<Unit> unit = Unit::createDisplayUnit(*held);
      if (!unit)
         continue;
      unit->setNoInterpolation(true);
      unit->setScale(Point3F(1.0f, 1.0f, 1.0f));
      unit->setPositionYaw(getModelPosition(index), Point3F(0.0f, 0.0f, 0.0f));
      if (isHeroModel(name))
      {
         unit->setSharedUnitInfo(std::make_shared<UnitCustomizeData>());
         unit->applyCustomization();
      }
      if (ModelCtrl* panel = mModelCtrl; panel && unit)
         panel->listAnimations(unit);
      if (self && unit)
         mModels.push_back(unit);
   }
   // The figures need the type only to be made.
   if (UnitType* made = held)
      made->deleteObject();
}

void GuiModelViewer::setModelScale(F32 scale)
{
   for (Unit* unit : getModels())
      unit->setScale(Point3F(scale, scale, scale));
}

void GuiModelViewer::setAnimation(const std::string& name)
{
   for (Unit* unit : getModels())
      unit->setActionThreadByName(name.c_str(), true, true, false);
}

void GuiModelViewer::addImage(const std::string& name, S32 slot)
{
   UnitImageData* image = UnitResources::getInstance().findImage(name);
   if (!image)
      return;
   for (Unit* unit : getModels())
      unit->mountUnitImage(image, slot, -1, true);
}

void GuiModelViewer::removeImage(S32 slot)
{
   for (Unit* unit : getModels())
      unit->unmountUnitImage(slot);
}

void GuiModelViewer::advanceModels(F32 seconds)
{
   for (const SimObjectPtr<Unit>& model : mModels)
   {
      if (Unit* unit = model)
      {
         unit->advanceAnimThreads(seconds);
         unit->advanceActionThread();
         unit->updateMountedEffects(seconds);
      }
   }
}

void GuiModelViewer::showGround(bool on)
{
   SimObjectPtr<GuiModelViewer> self = this;
   if (GuiCallbackCheckBox* box = mGroundCheckBox)
      box->setStateViaAction(on);
   if (self)
      onDisplayGround(on);
}

void GuiModelViewer::onDisplayGround(bool on)
{
   if (Grid* grid = mGrid)
      grid->setTexture(on ? GroundTexture : "");
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiModelViewer, setModel, void, 3, 3, "(model name)")
{
   object->setModel(argv[2]);
}

ConsoleMethod(GuiModelViewer, setNumModels, void, 3, 3, "(count)")
{
   object->setNumModels(readInteger(argv[2]));
}

ConsoleMethod(GuiModelViewer, setSpread, void, 3, 3, "(distance)")
{
   object->setSpread(readFloat(argv[2]));
}

// As a click on "Display ground" that leaves it in the state given.
ConsoleMethod(GuiModelViewer, showGround, void, 3, 3, "(on)")
{
   object->showGround(strToBool(argv[2]));
}

ConsoleMethod(GuiModelViewer, getModelCount, S32, 2, 2, "()")
{
   return S32(object->getModels().size());
}

// "x y" of the model's feet on the screen as of the last frame drawn; ""
// for no such model or a point outside the view's depth.
ConsoleMethod(GuiModelViewer, getModelOnScreen, const char*, 3, 3, "(index)")
{
   const std::vector<Unit*> models = object->getModels();
   const S32 index = readInteger(argv[2]);
   LobbyRenderWindow* view = object->getView();
   Point3F screen;
   if (index < 0 || index >= S32(models.size()) || !view ||
       !view->projectToScreen(models[index]->getPosition(), screen))
      return "";
   char* text = Con::getReturnBuffer(32);
   std::snprintf(text, 32, "%d %d", S32(screen.x), S32(screen.y));
   return text;
}
} // namespace Viewer
} // namespace Thaumarchs
