// The player-versus-player island's figures (see islandUnit.h).
#include "stormgild/gui/lobby/island/islandUnit.h"

#include "console/console.h"
#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gui/core/guiCanvas.h"
#include "sceneGraph/sceneState.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/lobby/island/guiRTTControl.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/lobby/island/guiPveIslandCtrl.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/unitCustomizeData.h"

namespace Thaumarchs
{
namespace
{
// Shows a player's hero as an animated figure with a name plate over it. IslandUnit makes a unit
// type, runs its script, builds the display unit from it and then the banner, whose texture is
// drawn once from the chat user's name. Each frame, mState picks the action to play, and the two
// passing states move on by themselves. The banner queues itself for translucent drawing and turns
// its quad to the camera when drawn. Simulation objects are held by pointers that empty on
// deletion, so the code tests them after calls that may delete something.
constexpr F32 kWorldSpan = 100000.0f;
} // namespace

// --- the banner ----------------------------------------------------------------------------------

IslandUnitBanner::IslandUnitBanner()
{
   mTypeMask |= StaticObjectType;
   // This has to come before registration, because onAdd refuses an object that is not a ghost.
   makeClientOnly();
}

bool IslandUnitBanner::onAdd()
{
   // A client-only object counts as a ghost.
   if (!isGhost() || !Parent::onAdd())
      return false;
   // The box reaches 100000 units each way from the banner, so the view test finds it from
   // anywhere on the map. It must be set before the world box is computed from it.
   mObjBox = Box3F(Point3F(-kWorldSpan, -kWorldSpan, -kWorldSpan), Point3F(kWorldSpan, kWorldSpan, kWorldSpan));
   resetWorldBox();
   setTransform(getTransform());
   addToScene();
   return true;
}

void IslandUnitBanner::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

bool IslandUnitBanner::isWithinDrawDistance(const Point3F& camera) const
{
   // Comparing squares saves the root; the limit is about 92 units. An offset of (60, 60, 30)
   // gives 8100 and is drawn, (70, 60, 0) gives exactly 8500 and is still drawn.
   const Point3F offset = getPosition() - camera;
   return offset.lenSquared() <= MaxDistanceSquared;
}

bool IslandUnitBanner::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   // The same state and key can ask more than once in a pass; only the first request goes on, or
   // the translucent plate would be blended twice.
   if (!state || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   if (!state->isObjectVisible(this) || !gRenderInstManager.isInitialised())
      return false;
   RenderInst* inst = gRenderInstManager.allocInst();
   inst->type = RenderInst::ObjectTranslucent;
   inst->obj = this;
   inst->state = state;
   gRenderInstManager.addInst(inst);
   return false;
}

void IslandUnitBanner::renderObject(SceneState*, RenderInst*)
{
   GuiPveIslandCtrl* map = GuiPveIslandCtrl::findInstance();
   LobbyRenderWindow* window = map ? map->getRenderWindow() : nullptr;
   GFXDevice* device = GFXDevice::getActive();
   // All reasons not to draw are tested before pushStateLog, so that an early return never leaves
   // a pushed state behind.
   if (!device || !window || !isWithinDrawDistance(window->getOrbitPosition()))
      return;
   device->pushStateLog();
   // Without a texture (a user the chat does not know) the plate shows
   // plain white.
   setBlendedOverlayStates(device, mTexture ? OverlayTexture : OverlayVertexColour);
   device->setRenderState(GFXRSAlphaTestEnable, 1);
   device->setTexture(0, mTexture.get());

   // The quad turned by the transpose of the world matrix faces the camera.
   MatrixF view = device->getWorldMatrix();
   // Without its translation the matrix only rotates, and the transpose of a rotation is its
   // inverse: it cancels the camera's turn for each corner.
   view.setPosition(Point3F(0.0f, 0.0f, 0.0f));
   MatrixF facing;
   view.transposeTo(facing);
   const Point3F centre = getPosition() + Point3F(0.0f, 0.0f, Lift);
   // The quad is 7.2 by 2.4 units, three to one like the 192 by 64 texture, so letters are not
   // stretched. The uv entries below follow the same corner order.
   const Point3F corners[4] = {{-HalfWidth, 0, HalfHeight}, {-HalfWidth, 0, -HalfHeight},
                               {HalfWidth, 0, -HalfHeight}, {HalfWidth, 0, HalfHeight}};
   const Point2F uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
   GFX::primBegin(GFXTriangleFan, 4);
   GFX::primColor4i(255, 255, 255, 255);
   for (U32 i = 0; i < 4; i++)
   {
      Point3F corner;
      facing.mulVector(corners[i], corner);
      // The coordinate has to be given before the vertex, which takes the current colour and
      // coordinate with it.
      GFX::primTexCoord2f(uv[i].x, uv[i].y);
      GFX::primVertex3fv(centre + corner);
   }
   GFX::primEnd();
   device->setTexture(0, nullptr);
   device->popStateLog();
}

// Hangs a temporary render target with a label on the canvas, repaints and keeps only the texture.
// Without a canvas or a target the banner's texture stays as it was.
void IslandUnitBanner::makeNameTexture(const std::string& text)
{
   GuiCanvas* canvas = Canvas;
   if (!canvas)
      return;
   auto* target = new GuiRTTControl;
   target->setExtent(Point2I(GuiRTTControl::TextureWidth, GuiRTTControl::TextureHeight));
   SimObjectPtr<GuiRTTControl> held = registerOrDelete(target);
   if (!held)
      return;
   canvas->addObject(held);
   auto* label = new GuiDropshadowText;
   label->setStaticField("textprofile", "gui_profile_large_text_names");
   label->setStaticField("shadowprofile", "gui_profile_large_text_shadow_names");
   label->resize(Point2I(0, 0), Point2I(GuiRTTControl::TextureWidth, GuiRTTControl::TextureHeight));
   SimObjectPtr<GuiDropshadowText> name = registerOrDelete(label);
   if (name && held)
   {
      name->setText(text);
      held->addObject(name);
      // The repaint must happen here: the texture is taken just below and both controls are
      // deleted, so the next regular frame would come too late.
      canvas->repaint();
   }
   if (name)
      name->deleteObject();
   if (held)
   {
      // The banner's handle takes the texture before the control that made it is deleted.
      mTexture = held->getTexture();
      held->deleteObject();
   }
}

// --- the unit --------------------------------------------------------------------------------------

IslandUnit::IslandUnit(S32 userId, S32 territory, std::shared_ptr<UnitCustomizeData> hero)
    : mUserId(userId), mTerritory(territory), mHero(std::move(hero))
{
   // Cleared first so that the type made for this hero can register. The controller's
   // attachObjects calls createDisplayUnit without clearing, and then a type already registered
   // may serve instead.
   UnitType::clearRegistry();
   createDisplayUnit();
   mAnimation = "Idle01";
   mActive = true;
}

IslandUnit::~IslandUnit()
{
   if (mBanner)
      mBanner->deleteObject();
   if (mUnit)
      mUnit->deleteObject();
   // The type this figure registered; a later figure may have cleared it.
   if (mType)
      mType->deleteObject();
}

// May be called again after the unit was deleted; a banner that still exists is kept. Any failure
// leaves mUnit empty, which setPosition and advanceFrame accept.
void IslandUnit::createDisplayUnit()
{
   // A missing hero counts as not female and so gets type 2.
   const bool female = mHero && mHero->baseValue == 1;
   auto* type = new UnitType;
   type->setUnitId(female ? 1 : 2);
   type->setUnitName(female ? "FemaleThaumarch" : "Thaumarch");
   type->setUnitModel(female ? "FemaleThaumarch" : "Thaumarch");
   type->setDatablockPrefix("IslandUnit");
   type->setHitPoints(100.0f);
   SimObjectPtr<UnitType> held = registerOrDelete(type);
   if (!held)
      return;
   if (UnitType::registerType(held))
      mType = held;
   else
   {
      // A figure made earlier registered the type: that one serves, and the
      // new one goes (it would stay registered with nobody holding it).
      const S32 unitId = held->getUnitId();
      held->deleteObject();
      held = UnitType::findById(unitId);
      if (!held)
         return;
   }
   // The script runs before a unit is made from the type. It may delete the type, which empties
   // held.
   Con::executefObject(held, 1, "createUnitDataBlock");
   if (!held)
      return;
   mUnit = Unit::createDisplayUnit(*held);
   if (mUnit)
   {
      // The hero's data is handed over before the two customization calls, which take no arguments
      // and work on what the unit holds.
      mUnit->setScale(Point3F(1.0f, 1.0f, 1.0f));
      mUnit->setSharedUnitInfo(mHero);
      mUnit->applyCustomization();
      mUnit->mountCustomizationImages();
   }
   if (mBanner || !mUnit)
      return;
   auto* banner = new IslandUnitBanner;
   mBanner = registerOrDelete(banner);
   if (!mBanner)
      return;
   mBanner->setPosition(mUnit->getPosition());
   Chat::ChatUserDirectory* users = Chat::ChatConnection::getInstance()->getUsers();
   if (std::shared_ptr<Chat::User> user = users ? users->findById(U32(mUserId)) : nullptr)
      mBanner->makeNameTexture("<just:center>" + user->name);
}

void IslandUnit::setPosition(const Point3F& position, const Point3F& rotation)
{
   // Kept even without a unit, because attachObjects places a newly made unit by it.
   mPosition = position;
   if (!mUnit)
      return;
   mUnit->setPositionYaw(position, rotation);
   if (mBanner)
      mBanner->setPosition(mUnit->getPosition());
}

void IslandUnit::play(const char* action)
{
   // Needs a unit; advanceFrame returns before coming here when there is none.
   mUnit->setActionThreadByName(action, true, false, false);
}

void IslandUnit::pass(F32& timer, F32 seconds, S32 next)
{
   timer += seconds;
   if (timer <= 0.0f)
   {
      play("Die01");
      return;
   }
   timer = 0.0f;
   mState = next;
}

// Starts the state's action, then advances the animation. Without a unit nothing moves on, so a
// dying figure becomes Gone only while it has one. Gone starts no action; the controller's tick
// removes such a figure.
void IslandUnit::advanceFrame(F32 seconds)
{
   if (!mUnit)
      return;
   switch (mState)
   {
   case Appearing: pass(mAppearTime, seconds, Idle); break;
   case Dying: pass(mDyingTime, seconds, Gone); break;
   case Idle: play("Idle01"); break;
   case Attacking: play("Attack01"); break;
   case AttackingHome: play("PatriaAttack01"); break;
   case DefendingHome: play("PatriaDefence01"); break;
   default: break;
   }
   mUnit->advanceAnimThreads(seconds);
   mUnit->advanceActionThread();
}
} // namespace Thaumarchs
