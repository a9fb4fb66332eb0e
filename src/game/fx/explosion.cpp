// Explosion: the client object's add (delay, lifetime, offset, camera
// shake, "IssueBomb"), going off, ticks and frames, the shape's world
// matrix and scale keys, its light, and "calcExplosionCoverage".
//
// "IssueBomb" runs a script inside onAdd; a script that deletes the
// explosion there has its deletion deferred until the add returns, and the
// creator learns it through a safe pointer.
#include "game/fx/explosion.h"

#include "audio/audioSource.h"
#include "console/console.h"
#include "game/fx/debris.h"
#include "game/fx/cameraFXMgr.h"
#include "game/fx/particle.h"
#include "game/fx/particleEmitter.h"
#include "game/shapeBase/shapeBase.h"
#include "game/connection/tickConnection.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "gfx/gfxDevice.h"
#include "lighting/lightManager.h"
#include "math/mRandom.h"
#include "math/mathUtils.h"
#include "platform/platformString.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneState.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/net/netConnection.h"

#include <cmath>
#include <cstdio>

// Runs one client-side explosion from registration to its own deletion. Registering it fixes the
// delay and lifetime, may shift it along the surface, shake the camera and call a script, and with
// a zero delay sets it off at once; otherwise a later tick does. Going off throws debris and
// sub-explosions, then starts the shape, sound and emitters. After that, ticks advance the age in
// 32 ms steps, frames feed the emitters and animation, and light and scale are computed from age
// divided by end time. A datablock can be deleted while scripts run, so its pointer is tested
// again after such calls.
IMPLEMENT_CONOBJECT(Explosion);

U32 Explosion::smLiveCount = 0;

namespace
{
constexpr F32 TwoPi = M_2PI_F;

// A variation of base by up to variance either way, from a raw value.
S32 varied(S32 base, S32 variance)
{
   // Each call consumes one raw value, so adding or reordering calls changes every later draw from
   // the shared generator.
   return randomVariation(base, variance, explosionRandom().nextRaw());
}
} // namespace

// Created on first use and shared by every explosion. The fixed seed makes the sequence repeat
// from run to run as long as the draws come in the same order.
MRandomLCG& explosionRandom()
{
   static MRandomLCG generator(S32(0xDEADBEEF));
   return generator;
}

// --- life ---------------------------------------------------------------------------------------------

Explosion::Explosion()
{
   mNetFlags |= IsGhost;
   mTypeMask |= ExplosionObjectType;
   // Used only for datablocks that face the viewer, yet drawn for every explosion, so construction
   // alone advances the shared generator.
   mRandomAngle = explosionRandom().nextUnit() * TwoPi;
}

// Defined here because the header only forward-declares TSShapeInstance, and the unique_ptr needs
// the full type to delete it.
Explosion::~Explosion() = default;

// Must run before registration: onAdd reads the position and normal for the offset and may go off
// at once. The fade scales only the particle count of the main burst.
void Explosion::setInitialState(const Point3F& point, const Point3F& normal, F32 fade)
{
   setPosition(point);
   mInitialNormal = normal;
   mFade = fade;
}

bool Explosion::assignDataBlock(GameBaseData* dataBlock)
{
   // The cast turns away other kinds of datablock before the parent stores anything.
   auto* data = dynamic_cast<ExplosionData*>(dataBlock);
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mExplosionData = data;
   return notifyNewDataBlock();
}

void Explosion::onObjectDeleted(SimObject* object)
{
   Parent::onObjectDeleted(object);
   // mExplosionData is a plain pointer, so it has to be cleared here; the null tests in the other
   // methods rely on that.
   if (object == mExplosionData)
      mExplosionData = nullptr;
}

bool Explosion::onAdd()
{
   NetConnection* server = NetConnection::getConnectionToServer();
   // The live limit is tested before the parent's add, and the datablock after it, since the
   // parent's add may be where it gets lost or assigned.
   if (!server || smLiveCount >= MaxLiveExplosions || !Parent::onAdd() || !mExplosionData)
      return false;
   ++smLiveCount;
   // Lets onRemove take back exactly one count, and none for an explosion that was refused before
   // being counted.
   mCounted = true;
   const ExplosionData* data = mExplosionData;
   mDelayMS = varied(data->delayMS, data->delayVariance);
   // Provisional: explode() replaces this with the animation's length when there is a shape to
   // play.
   mEndingMS = U32(varied(data->lifetimeMS, data->lifetimeVariance));
   if (std::fabs(data->offset) > 0.001f)
   {
      MatrixF direction;
      matrixFromDirection(direction, mInitialNormal);
      MRandomLCG& random = explosionRandom();
      // Three separate statements of one declaration fix the order of the draws; as arguments of
      // one call their order would be unspecified.
      const F32 u1 = random.nextUnit(), u2 = random.nextUnit(), u3 = random.nextUnit();
      // The first and third parts range from -1 to 1 but the second only from 0 to 1, so the shift
      // covers half of the directions in the normal's frame. Normalizing makes its length the
      // offset itself.
      Point3F shift(2.0f * u1 - 1.0f, u2, 2.0f * u3 - 1.0f);
      shift.normalize();
      shift *= data->offset;
      // Rotates the shift into world space without adding a translation.
      direction.mulVector(shift, shift);
      MatrixF transform = getTransform();
      transform.setPosition(getPosition() + shift);
      setTransform(transform);
   }
   if (data->shakeCamera)
      shakeCameraOfControlObject();
   if (data->impactBomb)
   {
      const Point3F p = getPosition();
      Con::errorf("POS: %f %f %f", p.x, p.y, p.z);
      char x[32], y[32], z[32];
      std::snprintf(x, sizeof(x), "%g", p.x);
      std::snprintf(y, sizeof(y), "%g", p.y);
      std::snprintf(z, sizeof(z), "%g", p.z);
      // The 4 counts the function name and its three arguments. The position sent already includes
      // the offset.
      Con::executef(4, "IssueBomb", x, y, z);
      // The local data pointer may dangle after the script, so the rest of this method reads
      // mExplosionData instead.
      if (!mExplosionData)
         return false; // the script deleted the datablock
   }
   // With no delay it goes off here, before entering the scene, so the shape's box and scale are
   // already set when it is added. A failure means the datablock vanished while it was spawning.
   if (mDelayMS == 0 && !explode())
      return false;
   addToScene();
   server->addObject(this);
   mLight.type = SceneLight::Point;
   mLight.radius = mExplosionData->lightStartRadius;
   mLight.color = mExplosionData->lightStartColor;
   if (auto* lights = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet")))
      lights->addObject(this);
   return true;
}

// The emitters go with the explosion (their particles vanish with it).
void Explosion::onRemove()
{
   if (mCounted)
      --smLiveCount;
   mCounted = false;
   // The pointers are safe ones and read null if an emitter has already gone, so nothing is
   // deleted twice.
   for (SimObjectPtr<ParticleEmitter>& emitter : mEmitterList)
      if (emitter)
         emitter->deleteObject();
   if (mMainEmitter)
      mMainEmitter->deleteObject();
   removeFromScene();
   Parent::onRemove();
}

// A shake for the local control object within camShakeRadius, unless the
// view is taken through an object it controls.
void Explosion::shakeCameraOfControlObject()
{
   auto* connection = dynamic_cast<TickConnection*>(NetConnection::getConnectionToServer());
   GameBase* control = connection ? connection->getControlObject() : nullptr;
   if (!control)
      return;
   auto* shape = dynamic_cast<ShapeBase*>(control);
   // The chain is short; the bound only guards against a loop of controls.
   U32 steps = 0;
   // Starts at what the control object controls, so the control object itself is not asked about
   // its eye point.
   for (ShapeBase* walk = shape ? shape->getControlObject() : nullptr; walk && steps < 64;
        walk = walk->getControlObject(), ++steps)
      if (walk->useObjectsEyePoint())
         return;
   const ExplosionData* data = mExplosionData;
   const F32 distance = (control->getPosition() - getPosition()).len();
   // Written as a negation so that a NaN distance also returns. A radius of 0 returns here too,
   // before the division below.
   if (!(distance < data->camShakeRadius))
      return;
   auto shake = std::make_unique<CameraShake>();
   shake->duration = data->camShakeDuration;
   shake->frequency = data->camShakeFreq;
   // Falls off with the inverse square of k, which runs from 1 at the centre towards 11 at the
   // edge. At distance 5 with radius 10, k is 6 and the amplitude is 1/36 of camShakeAmp.
   const F32 k = 1.0f + 10.0f * distance / data->camShakeRadius;
   shake->startAmplitude = data->camShakeAmp * (1.0f / (k * k));
   shake->falloff = data->camShakeFalloff;
   shake->init();
   gCameraFXList.addEffect(std::move(shake));
}

// --- going off ---------------------------------------------------------------------------------

ParticleEmitter* Explosion::getMainEmitter() const
{
   return mMainEmitter;
}

ParticleEmitter* Explosion::getEmitter(U32 index) const
{
   return index < ExplosionData::EC_NUM_EMITTERS ? mEmitterList[index].getObject() : nullptr;
}

bool Explosion::explode()
{
   if (!mExplosionData)
      return false;
   // Spawning registers objects whose own onAdd may run scripts, so the datablock is held through
   // a safe pointer that turns null if one of them deletes it.
   SimObjectPtr<ExplosionData> data(mExplosionData);
   // Set before anything is spawned, so that ticks do not set it off a second time.
   mActive = true;
   spawnDebris(mInitialNormal);
   spawnSubExplosions();
   if (!data)
      return false;
   TSShape* shape = data->getShape();
   if (shape && data->explosionAnimation != -1)
   {
      mShapeInstance = std::make_unique<TSShapeInstance>(data->explosionShape, true);
      mAmbientThread = mShapeInstance->addThread();
      mShapeInstance->setSequence(mAmbientThread, U32(data->explosionAnimation), 0.0f);
      mShapeInstance->setTimeScale(mAmbientThread, data->playSpeed);
      // The age restarts so that the animation gets its full length after a delay. Without a shape
      // the age runs on, and the delay counts against the lifetime.
      mCurrentMS = 0;
      const F32 duration = mShapeInstance->getThreadDuration(mAmbientThread);
      // Seconds to milliseconds at the play speed: a 0.5 s sequence at speed 2 ends after 250 ms.
      // The absolute value allows for sequences played backwards.
      mEndingMS = U32(duration / std::fabs(data->playSpeed) * 1000.0f);
      const Point3F scale = getScale();
      setScale(Point3F(scale.x * data->explosionScale.x, scale.y * data->explosionScale.y,
                       scale.z * data->explosionScale.z));
      // The box comes from the shape, and the world box has to be rebuilt from it and the new
      // scale.
      mObjBox = shape->bounds;
      resetWorldBox();
   }
   if (data->soundProfile)
      alxPlayProfile(data->soundProfile, &getTransform());
   if (data->particleEmitter)
   {
      if (mMainEmitter)
         mMainEmitter->deleteObject();
      mMainEmitter = ParticleEmitter::create(data->particleEmitter);
      // The whole burst is emitted at once, its count scaled by the fade: density 10 at fade 0.5
      // gives 5.
      if (mMainEmitter)
         mMainEmitter->emitBurst(getPosition(), mInitialNormal, data->particleRadius, Point3F(0, 0, 0),
                                 S32(F32(data->particleDensity) * mFade));
   }
   for (U32 i = 0; i < ExplosionData::EC_NUM_EMITTERS; ++i)
   {
      if (!data->emitterList[i])
         continue;
      // These only come into being here; advanceFrame makes them emit. A failed one is left null
      // and skipped there.
      mEmitterList[i] = ParticleEmitter::create(data->emitterList[i]);
      if (!mEmitterList[i])
         Con::warnf("Could not register emitter for particle of class: %s",
                    data->getName() ? data->getName() : "");
   }
   return true;
}

void Explosion::spawnDebris(const Point3F& axis)
{
   const ExplosionData* data = mExplosionData;
   DebrisData* debrisData = data ? data->debrisList[0] : nullptr;
   // Generation 4 still goes off but throws nothing, so a chain started at 0 reaches at most
   // generation 4.
   if (!debrisData || mGeneration >= MaxGeneration)
      return;
   const S32 count = varied(data->debrisNum, data->debrisNumVariance);
   for (S32 i = 0; i < count; ++i)
   {
      Point3F direction;
      mRandomDirection(direction, axis, data->debrisThetaMin, data->debrisThetaMax, data->debrisPhiMin,
                       data->debrisPhiMax);
      // Spreads evenly around the base speed: velocity 2 with variance 1 gives 1 to 3.
      const F32 speed =
         data->debrisVelocity + data->debrisVelocityVariance * (2.0f * explosionRandom().nextUnit() - 1.0f);
      auto* debris = new Debris;
      debris->setDataBlock(debrisData);
      debris->setTransform(getTransform());
      // Pieces start half a unit above the explosion's position.
      debris->init(getPosition() + Point3F(0.0f, 0.0f, 0.5f), direction * speed);
      debris->setGeneration(mGeneration + 1);
      if (!registerOrDelete(debris))
         Con::warnf("Could not register debris for class: %s", data->getName() ? data->getName() : "");
   }
}

// A sub-explosion without a delay goes off inside its own registration, so a whole chain can
// unfold within this call. The generation must therefore be set before registering.
void Explosion::spawnSubExplosions()
{
   const ExplosionData* data = mExplosionData;
   if (!data || mGeneration >= MaxGeneration)
      return;
   for (ExplosionData* sub : data->explosionList)
   {
      if (!sub)
         continue;
      auto* explosion = new Explosion;
      explosion->setDataBlock(sub);
      explosion->setTransform(getTransform());
      // Sub-explosions start at full fade, whatever the parent's fade was.
      explosion->setInitialState(getPosition(), mInitialNormal, 1.0f);
      explosion->setGeneration(mGeneration + 1);
      registerOrDelete(explosion);
   }
}

// --- ticks and frames ------------------------------------------------------------------------------

void Explosion::simulateTick(const MoveRecord*)
{
   mCurrentMS += 32;
   // The end is tested before the delay, so an explosion whose age reaches its end first is
   // deleted without going off. With an end of 1000 that is the 32nd tick, at 1024.
   if (mCurrentMS >= mEndingMS)
   {
      deleteObject();
      return;
   }
   // Strictly greater: a delay of 96 is still waiting at age 96 and goes off at 128.
   if (mCurrentMS > U32(mDelayMS) && !mActive)
      explode();
}

void Explosion::advanceFrame(F32 seconds)
{
   if (seconds == 0.0f)
      return;
   const Point3F position = getPosition();
   // The explosion does not move, so start and end of the emission path are the same point. Frame
   // time is cut to whole milliseconds.
   for (SimObjectPtr<ParticleEmitter>& emitter : mEmitterList)
      if (emitter)
         emitter->emitParticles(position, position, mInitialNormal, Point3F(0, 0, 0),
                                U32(seconds * 1000.0f));
   if (mShapeInstance && mAmbientThread)
      mShapeInstance->advanceTime(seconds, mAmbientThread);
}

// --- drawing ---------------------------------------------------------------------------------------

void Explosion::submitLights(LightManager* manager, bool lightingPass)
{
   // The test for a zero end time also guards the division below.
   if (!manager || lightingPass || !mExplosionData || mEndingMS == 0)
      return;
   const ExplosionData* data = mExplosionData;
   const F32 t = F32(mCurrentMS) / F32(mEndingMS);
   mLight.position = getRenderPosition();
   // Linear in age: from radius 10 to 0, at 256 of 1000 ms, it gives 7.44. Colour follows the same
   // fraction.
   mLight.radius = data->lightStartRadius + t * (data->lightEndRadius - data->lightStartRadius);
   const ColorF& a = data->lightStartColor;
   const ColorF& b = data->lightEndColor;
   mLight.color.set(a.red + t * (b.red - a.red), a.green + t * (b.green - a.green),
                    a.blue + t * (b.blue - a.blue), a.alpha + t * (b.alpha - a.alpha));
   if (mLight.radius > 0.0f)
      manager->registerLight(&mLight, this, false);
}

void Explosion::updateScale()
{
   const ExplosionData* data = mExplosionData;
   if (!data || mEndingMS == 0)
      return;
   const F32 f = F32(mCurrentMS) / F32(mEndingMS);
   // Finds the first key at or after the current fraction; starting at 1 ensures there is a key
   // before it. With times 0, 0.5, 1, 1 and fraction 0.256, i is 1 and the weight 0.512.
   U32 i = 1;
   while (i < ExplosionData::EC_NUM_TIME_KEYS && data->times[i] < f)
      ++i;
   // Past the last key the scale stays as it was last set.
   if (i == ExplosionData::EC_NUM_TIME_KEYS)
      return;
   const F32 span = data->times[i] - data->times[i - 1];
   // Two keys at the same time would divide by zero, so the earlier size is taken.
   const F32 w = span > 0.0f ? (f - data->times[i - 1]) / span : 0.0f;
   setScale(data->sizes[i - 1] * (1.0f - w) + data->sizes[i] * w);
}

void Explosion::setupWorldMatrix(MatrixF* out, const Point3F& cameraPosition) const
{
   if (mExplosionData && mExplosionData->faceViewer)
   {
      Point3F toExplosion = getPosition() - cameraPosition;
      toExplosion.normalize();
      matrixFromDirection(*out, toExplosion);
      // Rolls the viewer-facing shape by its own fixed angle, so that explosions of one kind do
      // not all look alike.
      out->mul(MatrixF(EulerF(0.0f, mRandomAngle, 0.0f)));
   }
   else
      matrixFromDirection(*out, mInitialNormal);
   // Comes last, since the matrix is built from directions alone. Scale is left to the caller.
   out->setPosition(getPosition());
}

bool Explosion::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   // Draws once per scene state and key; a repeated call with the same pair is ignored.
   if (!state || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   if (state->isObjectVisible(this) && mShapeInstance)
      renderShape(state->getCameraPosition());
   // The shape has been drawn directly above, so no outcome of this method reports anything left
   // to render.
   return false;
}

void Explosion::renderShape(const Point3F& cameraPosition)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const MatrixF projection = device->getProjectionMatrix();
   const RectI viewport = device->getViewport();
   device->pushWorldMatrix();
   MatrixF world;
   setupWorldMatrix(&world, cameraPosition);
   // Must precede getScale below, which reads the scale this sets.
   updateScale();
   world.scale(getScale());
   device->multWorldMatrix(world);
   mShapeInstance->animate();
   mShapeInstance->render();
   device->popWorldMatrix();
   // The projection and viewport are not covered by the world matrix push and pop, so they are put
   // back by hand.
   device->setProjectionMatrix(projection);
   device->setViewport(viewport);
}

// --- explosion coverage --------------------------------------------------------------------------

// 1 when the point sees the object's centre, or sees one unit above itself
// and the centre from there; 0 when it is shielded.
ConsoleFunction(calcExplosionCoverage, F32, 4, 4, "")
{
   Point3F point(0, 0, 0);
   // Coordinates missing from the string stay 0.
   std::sscanf(argv[1], "%f %f %f", &point.x, &point.y, &point.z);
   const U32 id = U32(strToInt(argv[2]));
   const U32 mask = U32(strToInt(argv[3]));
   auto* target = dynamic_cast<SceneObject*>(Sim::findObject(id));
   if (!target)
   {
      Con::warnf("calcExplosionCoverage: couldn't find object: %s", argv[2]);
      // Failed lookups count as fully exposed, not as shielded.
      return 1.0f;
   }
   Container* container = target->getContainer();
   if (target->isGhost() || !container)
   {
      Con::warnf("calcExplosionCoverage: object is on the client, or not in the container system");
      return 1.0f;
   }
   Point3F center = target->getObjBox().getCenter();
   const Point3F scale = target->getScale();
   // The box is in unscaled object space, so its centre is scaled before the transform carries it
   // to the world.
   center.set(center.x * scale.x, center.y * scale.y, center.z * scale.z);
   target->getTransform().mulPoint(center, center);
   // Keeps the target's own collision from blocking rays to its centre. Every path from here must
   // reach resumeCollision.
   target->suspendCollision();
   RayInfo info;
   F32 coverage = 1.0f;
   if (container->castRay(point, center, mask, &info))
   {
      const Point3F above = point + Point3F(0, 0, 1);
      RayInfo second;
      // The upward ray goes first: a ceiling within one unit shields without a further cast.
      // Behind a wall 0.5 high the direct ray fails, but the one from above can pass, and coverage
      // stays 1.
      if (container->castRay(point, above, mask, &second) || container->castRay(above, center, mask, &second))
         coverage = 0.0f;
   }
   target->resumeCollision();
   return coverage;
}
