// DebrisData (fields, repairs, shape preload, network form) and Debris
// (flight, spin, bounces and the last-bounce behaviours, trails, fade).
#include "game/fx/debris.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/fx/explosion.h"
#include "game/fx/particle.h"
#include "game/fx/particleEmitter.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "lighting/lightManager.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "math/mathUtils.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneState.h"
#include "shapes/tsMesh.h"
#include "shapes/tsPartInstance.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Carries debris settings from script or network to the client and flies the pieces made from
// them. DebrisData repairs its values in onAdd, where ids received by unpackData become pointers,
// and preload loads the shape. A Debris gets its velocity through init and its optional mesh part
// through setPart before onAdd, which reads both and draws the random values. From then on
// advanceFrame ages, spins and moves the piece, with bounce and onLastBounce handling hits, and
// simulateTick deletes it once the lifetime is used up. Drawing happens directly from
// prepareRender.
IMPLEMENT_CO_DATABLOCK_V1(DebrisData);
IMPLEMENT_CONOBJECT(Debris);

U32 Debris::smLiveCount = 0;

ConsoleDataBlockPtrType(TypeDebrisDataPtr, DebrisData);

namespace
{
constexpr F32 DebrisDegToRad = M_PI_F / 180.0f;
// Terrain, interiors and streamed terrain; water blocks too unless ignored.
constexpr U32 DebrisBounceMask = 0x8C;
constexpr U32 DebrisWaterMask = 0x10;

const char* debrisDataName(const SimObject* object)
{
   return object->getName() ? object->getName() : "";
}

// The id goes out relative to FirstId to fit DataBlockIdBits: the block with id FirstId + 5 is
// sent as a set flag and 5, a null block as a cleared flag alone.
void writeDebrisReference(BitStream* stream, const SimObject* block)
{
   if (stream->writeFlag(block != nullptr))
      stream->writeInt(S32(block->getId() - SimDataBlock::FirstId), GameBase::DataBlockIdBits);
}

S32 readDebrisReference(BitStream* stream)
{
   if (!stream->readFlag())
      return 0;
   return stream->readInt(GameBase::DataBlockIdBits) + S32(SimDataBlock::FirstId);
}

void writeByteFlag(BitStream* stream, bool value)
{
   stream->write(U8(value ? 1 : 0));
}

bool readByteFlag(BitStream* stream)
{
   U8 value = 0;
   stream->read(&value);
   return value != 0;
}
} // namespace

// --- DebrisData -----------------------------------------------------------------------------------

void DebrisData::registerFields()
{
   Parent::registerFields();
   addGroup("Display");
   addField("texture", TypeString, Offset(textureName, DebrisData));
   addField("shapeFile", TypeFilename, Offset(shapeName, DebrisData));
   addField("render2D", TypeBool, Offset(render2D, DebrisData));
   endGroup("Display");
   addGroup("Datablocks");
   addField("emitters", TypeParticleEmitterDataPtr, Offset(emitterList, DebrisData), DDC_NUM_EMITTERS);
   addField("explosion", TypeExplosionDataPtr, Offset(explosion, DebrisData));
   endGroup("Datablocks");
   addGroup("Physical Properties");
   addField("elasticity", TypeF32, Offset(elasticity, DebrisData));
   addField("friction", TypeF32, Offset(friction, DebrisData));
   addField("numBounces", TypeS32, Offset(numBounces, DebrisData));
   addField("bounceVariance", TypeS32, Offset(bounceVariance, DebrisData));
   addField("minSpinSpeed", TypeF32, Offset(minSpinSpeed, DebrisData));
   addField("maxSpinSpeed", TypeF32, Offset(maxSpinSpeed, DebrisData));
   addField("gravModifier", TypeF32, Offset(gravModifier, DebrisData));
   addField("terminalVelocity", TypeF32, Offset(terminalVelocity, DebrisData));
   addField("velocity", TypeF32, Offset(velocity, DebrisData));
   addField("velocityVariance", TypeF32, Offset(velocityVariance, DebrisData));
   addField("lifetime", TypeF32, Offset(lifetime, DebrisData));
   addField("lifetimeVariance", TypeF32, Offset(lifetimeVariance, DebrisData));
   addField("useRadiusMass", TypeBool, Offset(useRadiusMass, DebrisData));
   addField("baseRadius", TypeF32, Offset(baseRadius, DebrisData));
   endGroup("Physical Properties");
   addGroup("Behavior");
   addField("explodeOnMaxBounce", TypeBool, Offset(explodeOnMaxBounce, DebrisData));
   addField("staticOnMaxBounce", TypeBool, Offset(staticOnMaxBounce, DebrisData));
   addField("snapOnMaxBounce", TypeBool, Offset(snapOnMaxBounce, DebrisData));
   addField("fade", TypeBool, Offset(fade, DebrisData));
   addField("ignoreWater", TypeBool, Offset(ignoreWater, DebrisData));
   endGroup("Behavior");
}

// Ids become pointers, then each check repairs what the earlier ones left.
bool DebrisData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Only slots without a pointer are looked up, so emitters set by script stay. An id that names
   // no emitter block is logged and leaves the slot null; the datablock still loads.
   for (U32 i = 0; i < DDC_NUM_EMITTERS; ++i)
      if (!emitterList[i] && emitterIDList[i] != 0)
      {
         emitterList[i] = dynamic_cast<ParticleEmitterData*>(Sim::findObject(U32(emitterIDList[i])));
         if (!emitterList[i])
            Con::errorf("DebrisData::onAdd: Invalid packet, bad datablockId(emitter): 0x%x",
                        U32(emitterIDList[i]));
      }
   if (!explosion && explosionId != 0)
   {
      explosion = dynamic_cast<ExplosionData*>(Sim::findObject(U32(explosionId)));
      if (!explosion)
         Con::errorf("DebrisData::onAdd: Invalid packet, bad datablockId(explosion): 0x%x", U32(explosionId));
   }
   // The notification makes onObjectDeleted run when the explosion block goes, which clears the
   // pointer so that it does not dangle.
   if (explosion)
      deleteNotify(explosion);

   const char* name = debrisDataName(this);
   auto warn = [name](const char* what) { Con::warnf("DebrisData(%s)::onAdd: %s invalid", name, what); };
   // With velocity 5 a variance of 8 becomes 5, so the speed drawn in Debris::onAdd lies between 0
   // and 10 and does not reverse the direction.
   if (velocityVariance > velocity)
   {
      warn("velocityVariance");
      velocityVariance = velocity;
   }
   if (friction < -10.0f || friction > 10.0f)
   {
      warn("friction");
      friction = 0.2f;
   }
   if (elasticity < -10.0f || elasticity > 10.0f)
   {
      warn("elasticity");
      elasticity = 0.2f;
   }
   if (lifetime < 0.0f || lifetime > 1000.0f)
   {
      warn("lifetime");
      lifetime = 3.0f;
   }
   // Tests the lifetime as repaired just above: a lifetime of 2000 has become 3, so a variance of
   // 5 now fails and turns into 0.
   if (lifetimeVariance < 0.0f || lifetimeVariance > lifetime)
   {
      warn("lifetimeVariance");
      lifetimeVariance = 0.0f;
   }
   if (numBounces < 0 || numBounces > 10000)
   {
      warn("numBounces");
      numBounces = 3;
   }
   if (numBounces < bounceVariance)
   {
      warn("bounceVariance");
      bounceVariance = 0;
   }
   if (minSpinSpeed < -10000.0f || minSpinSpeed > 10000.0f || minSpinSpeed > maxSpinSpeed)
   {
      warn("minSpinSpeed");
      minSpinSpeed = maxSpinSpeed - 1.0f;
   }
   if (maxSpinSpeed < -10000.0f || maxSpinSpeed > 10000.0f)
   {
      warn("maxSpinSpeed");
      maxSpinSpeed = 0.0f;
   }
   return true;
}

void DebrisData::onObjectDeleted(SimObject* object)
{
   Parent::onObjectDeleted(object);
   if (object == explosion)
      explosion = nullptr;
}

TSShape* DebrisData::getShape() const
{
   return shape.getObject();
}

// The shape file name may come from the host: only a relative name below a
// mod path is opened.
bool DebrisData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   if (server || !shapeName || !*shapeName || shape)
      return true;
   ResourceObject* entry = nullptr;
   if (ResourceManager && ShapeBaseData::isShapeFileAllowed(shapeName, false))
      entry = ResourceManager->load(shapeName);
   shape = entry;
   if (!shape)
   {
      std::snprintf(errorBuffer, 256, "DebrisData::load: Couldn't load shape \"%s\"", shapeName);
      return false;
   }
   // Built only for what its constructor does: nothing reads it, and it is destroyed when preload
   // returns.
   const TSShapeInstance loaded(shape, true);
   return true;
}

// The stream carries no field names, so the order and width of each write here must match
// unpackData exactly; a change in one needs the same change in the other.
void DebrisData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(elasticity);
   stream->write(friction);
   stream->write(numBounces);
   stream->write(bounceVariance);
   stream->write(minSpinSpeed);
   stream->write(maxSpinSpeed);
   for (bool flag : {render2D, explodeOnMaxBounce, staticOnMaxBounce, snapOnMaxBounce})
      writeByteFlag(stream, flag);
   // The two spin speeds go out a second time in this group. unpackData reads both copies, so
   // dropping one here alone would shift all that follows.
   for (F32 value : {lifetime, lifetimeVariance, minSpinSpeed, maxSpinSpeed, velocity, velocityVariance})
      stream->write(value);
   writeByteFlag(stream, fade);
   writeByteFlag(stream, useRadiusMass);
   for (F32 value : {baseRadius, gravModifier, terminalVelocity})
      stream->write(value);
   writeByteFlag(stream, ignoreWater);
   stream->writeString(textureName ? textureName : "");
   stream->writeString(shapeName ? shapeName : "");
   for (const ParticleEmitterData* emitter : emitterList)
      writeDebrisReference(stream, emitter);
   writeDebrisReference(stream, explosion);
}

void DebrisData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&elasticity);
   stream->read(&friction);
   stream->read(&numBounces);
   stream->read(&bounceVariance);
   stream->read(&minSpinSpeed);
   stream->read(&maxSpinSpeed);
   for (bool* flag : {&render2D, &explodeOnMaxBounce, &staticOnMaxBounce, &snapOnMaxBounce})
      *flag = readByteFlag(stream);
   for (F32* value : {&lifetime, &lifetimeVariance, &minSpinSpeed, &maxSpinSpeed, &velocity, &velocityVariance})
      stream->read(value);
   fade = readByteFlag(stream);
   useRadiusMass = readByteFlag(stream);
   for (F32* value : {&baseRadius, &gravModifier, &terminalVelocity})
      stream->read(value);
   ignoreWater = readByteFlag(stream);
   // One buffer serves both strings, so the first is put into the string table before the second
   // read overwrites it.
   char buffer[256];
   stream->readString(buffer);
   textureName = StringTable::insert(buffer, false);
   stream->readString(buffer);
   shapeName = StringTable::insert(buffer, false);
   for (S32& id : emitterIDList)
      id = readDebrisReference(stream);
   explosionId = readDebrisReference(stream);
}

// --- Debris ------------------------------------------------------------------------------------------

Debris::Debris()
{
   mNetFlags |= IsGhost;
   mTypeMask |= DebrisObjectType;
   MRandomLCG& random = Platform::randomGenerator();
   mNumBounces = S32(random.nextRaw() & 1);
   mLifetime = 1.0f + 9.0f * random.nextUnit();
}

Debris::~Debris() = default;

void Debris::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("lifetime", TypeF32, Offset(mLifetime, Debris));
   endGroup("Misc");
}

// Keeps the rotation and sets only position and velocity. When the datablock has a speed of its
// own, onAdd uses this velocity merely as a direction, so init has to come before registration.
void Debris::init(const Point3F& position, const Point3F& velocity)
{
   MatrixF transform = getTransform();
   transform.setPosition(position);
   setTransform(transform);
   mVelocity = velocity;
}

// Takes ownership of the part and counts it on its source instance. onRemove takes the count back
// and deletes the instance when it reaches zero, so nothing else may own that instance.
void Debris::setPart(TSPartInstance* part)
{
   mPart.reset(part);
   if (part)
      part->getSourceShapeInstance()->incDebrisRefCount();
}

ParticleEmitter* Debris::getEmitter(U32 index) const
{
   return index < DebrisData::DDC_NUM_EMITTERS ? mEmitterList[index].getObject() : nullptr;
}

bool Debris::assignDataBlock(GameBaseData* dataBlock)
{
   auto* data = dynamic_cast<DebrisData*>(dataBlock);
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mDebrisData = data;
   return notifyNewDataBlock();
}

void Debris::onObjectDeleted(SimObject* object)
{
   Parent::onObjectDeleted(object);
   if (object == mDebrisData)
      mDebrisData = nullptr;
}

bool Debris::onAdd()
{
   NetConnection* server = NetConnection::getConnectionToServer();
   // The live limit is tested before the base class registers the piece, and without a server
   // connection or a datablock the piece is refused.
   if (!server || smLiveCount >= MaxLiveDebris || !Parent::onAdd() || !mDebrisData)
      return false;
   ++smLiveCount;
   // Marks that this piece is in smLiveCount, so onRemove takes back only what was added here,
   // even if it runs after a failed onAdd.
   mCounted = true;
   const DebrisData* data = mDebrisData;
   for (U32 i = 0; i < DebrisData::DDC_NUM_EMITTERS; ++i)
   {
      if (!data->emitterList[i])
         continue;
      mEmitterList[i] = ParticleEmitter::create(data->emitterList[i]);
      if (!mEmitterList[i])
         Con::warnf("Could not register emitter for particle of class: %s", debrisDataName(data));
   }
   // The four sizes scale with mSize: at 2 the first emitter gets 1, 2, 3, 3 and the second 0, 1,
   // 2, 2.
   const F32 firstSizes[4] = {0.5f * mSize, 1.0f * mSize, 1.5f * mSize, 1.5f * mSize};
   const F32 secondSizes[4] = {0.0f, 0.5f * mSize, 1.0f * mSize, 1.0f * mSize};
   if (mEmitterList[0])
      mEmitterList[0]->setSizes(firstSizes);
   if (mEmitterList[1])
      mEmitterList[1]->setSizes(secondSizes);

   MRandomLCG& random = Platform::randomGenerator();
   mNumBounces = randomVariation(data->numBounces, data->bounceVariance, random.nextRaw());
   mLifetime = data->lifetime + 2.0f * data->lifetimeVariance * (2.0f * random.nextUnit() - 1.0f) -
               data->lifetimeVariance;
   mXRotSpeed = data->minSpinSpeed + random.nextUnit() * (data->maxSpinSpeed - data->minSpinSpeed);
   mYRotSpeed = 0.0f;
   // Spin is in degrees per second. The z spin is a separate draw cut to between a tenth and half:
   // 200 with a factor of 0.3 gives 60.
   mZRotSpeed = (data->minSpinSpeed + random.nextUnit() * (data->maxSpinSpeed - data->minSpinSpeed)) *
                (0.1f + 0.4f * random.nextUnit());
   mElasticity = data->elasticity;
   mFriction = data->friction;

   // The box is chosen in steps: two units a side by default, then the bounds of the shape, and
   // those of the part if there is one.
   mObjBox = Box3F(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
   if (TSShape* shape = data->getShape())
   {
      mObjBox = shape->bounds;
      mShape = std::make_unique<TSShapeInstance>(data->shape, true);
   }
   if (mPart)
   {
      mRadius = mPart->getRadius() * 0.5f;
      mObjBox = mPart->getBounds();
   }
   resetWorldBox();
   mInitialTransform = getTransform();
   // A datablock speed of zero keeps the velocity from init. Otherwise only its direction counts:
   // speed 10 with variance 2 gives 8 to 12.
   if (data->velocity != 0.0f)
   {
      const F32 speed = data->velocity + (2.0f * random.nextUnit() - 1.0f) * data->velocityVariance;
      if (mVelocity.len() > 0.0001f)
         mVelocity.normalize();
      mVelocity *= speed;
   }
   if (data->useRadiusMass)
   {
      // Larger pieces respond less: with a base of 1 and a radius of 4 the factor is 0.25, which
      // cuts an elasticity of 0.8 to 0.2 and friction and spins likewise.
      mRadius = std::max(mRadius, data->baseRadius);
      const F32 r = data->baseRadius / mRadius;
      mElasticity *= r;
      mFriction *= r;
      mXRotSpeed *= r;
      mYRotSpeed *= r;
      mZRotSpeed *= r;
   }
   addToScene();
   server->addObject(this);
   return true;
}

// The emitters go with the piece; the last piece of a broken instance
// destroys the instance.
void Debris::onRemove()
{
   if (mCounted)
      --smLiveCount;
   mCounted = false;
   for (SimObjectPtr<ParticleEmitter>& emitter : mEmitterList)
      if (emitter)
         emitter->deleteObject();
   if (mPart)
   {
      // Fetched before the reset, which destroys the part and with it the way to its source.
      TSShapeInstance* source = mPart->getSourceShapeInstance();
      mPart.reset();
      source->decDebrisRefCount();
      if (source->getDebrisRefCount() == 0)
         delete source;
   }
   removeFromScene();
   Parent::onRemove();
}

void Debris::simulateTick(const MoveRecord*)
{
   // Deletion by age waits for the tick; advanceFrame only brings the lifetime to 0 and returns.
   if (mLifetime <= 0.0f)
      deleteObject();
}

// --- flight ---------------------------------------------------------------------------------------

void Debris::advanceFrame(F32 seconds)
{
   mElapsedTime += seconds;
   mLifetime -= seconds;
   if (mLifetime <= 0.0f)
   {
      mLifetime = 0.0f;
      return;
   }
   // Saved before the move, as emitTrail spreads particles from here to the new position. For a
   // static piece both are the same.
   mLastPos = getPosition();
   if (!mStatic)
   {
      MatrixF transform = getTransform();
      const Point3F position = transform.getPosition();
      // 180 degrees per second over 0.1 seconds turn the piece by 18 degrees, about 0.314 radians.
      // The position is set again afterwards so that the turn leaves the piece where it was.
      transform.mul(MatrixF(EulerF(mXRotSpeed, mYRotSpeed, mZRotSpeed) * (seconds * DebrisDegToRad)));
      transform.setPosition(position);
      setTransform(transform);

      const F32 gravity = (mDebrisData ? mDebrisData->gravModifier : 1.0f) * -9.81f;
      const F32 terminal = mDebrisData ? mDebrisData->terminalVelocity : 0.0f;
      // Above the limit the speed is cut to it and gravity is skipped for this frame: with a limit
      // of 20, a speed of 25 becomes 20. A limit of 0 turns this off. With gravModifier 1, gravity
      // takes 0.981 from z in 0.1 seconds.
      if (terminal > 0.0001f && mVelocity.len() > terminal)
         mVelocity.normalize(terminal);
      else
         mVelocity.z += gravity * seconds;
      const Point3F next = position + mVelocity * seconds;
      if (bounce(next, seconds))
      {
         --mNumBounces;
         // A count of 3 makes the third hit the last one, and a count of 0 the first. A piece that
         // neither stops nor dies goes on bouncing, and each later hit runs onLastBounce again.
         if (mNumBounces < 1)
         {
            SimObjectPtr<Debris> alive(this);
            onLastBounce();
            if (!alive)
               return;
         }
      }
      else
         setPosition(next);
   }
   emitTrail(seconds);
}

bool Debris::bounce(const Point3F& next, F32 dt)
{
   const Point3F current = getPosition();
   const Point3F d = next - current;
   // A step of at most 0.01 on each axis is not tested for hits; the caller then just moves the
   // piece.
   if ((d.x * d.x <= 0.0001f && d.y * d.y <= 0.0001f && d.z * d.z <= 0.0001f) || d.len() == 0.0f)
      return false;
   Point3F n = d;
   n.normalize();
   // The ray reaches mRadius past the target, so that the surface of the piece meets an obstacle
   // and not its centre.
   const Point3F end = next + n * mRadius;
   const F32 ratio = d.len() / (end - current).len();
   U32 mask = DebrisBounceMask;
   if (mDebrisData && !mDebrisData->ignoreWater)
      mask |= DebrisWaterMask;
   Container& container = getContainer() ? *getContainer() : gClientContainer;
   RayInfo hit;
   if (!container.castRay(current, end, mask, &hit))
      return false;
   const Point3F& normal = hit.normal;
   // Mirrors the velocity at the surface, then friction takes its share of the sliding part and
   // elasticity scales the rest. On flat ground (3, 0, -4) is mirrored to (3, 0, 4); friction 0.5
   // leaves (1.5, 0, 4), and elasticity 0.5 gives (0.75, 0, 2).
   Point3F v = mVelocity - normal * (2.0f * mDot(mVelocity, normal));
   v -= (v - normal * mDot(v, normal)) * mFriction;
   v *= mElasticity;
   setPosition(current + n * (hit.t * ratio) + v * dt);
   mVelocity = v;
   mXRotSpeed *= mElasticity;
   mYRotSpeed *= mElasticity;
   mZRotSpeed *= mElasticity;
   return true;
}

void Debris::onLastBounce()
{
   const DebrisData* data = mDebrisData;
   if (!data)
      return;
   // Both flags are copied before explode, since its script may delete the datablock, and data is
   // not read after that call.
   const bool snap = data->snapOnMaxBounce;
   const bool stop = data->staticOnMaxBounce;
   if (data->explodeOnMaxBounce)
   {
      SimObjectPtr<Debris> alive(this);
      explode();
      if (!alive)
         return;
      // A zero lifetime lets the next tick delete the piece, even if no explosion was set.
      mLifetime = 0.0f;
   }
   if (snap)
   {
      Point3F forward = getTransform().getColumn(1);
      forward.z = 0.0f;
      // A piece pointing straight up or down has no level direction left, so the y axis takes its
      // place; a zero vector cannot be normalized.
      if (forward.lenSquared() < 1e-8f)
         forward.set(0.0f, 1.0f, 0.0f);
      forward.normalize();
      MatrixF upright;
      matrixFromDirection(upright, forward);
      upright.setPosition(getPosition() + Point3F(0.0f, 0.0f, 0.1f));
      setTransform(upright);
   }
   if (stop)
      mStatic = true;
}

// The explosion's "IssueBomb" script may delete this piece; callers check.
void Debris::explode()
{
   if (!mDebrisData || !mDebrisData->explosion)
      return;
   auto* explosion = new Explosion;
   explosion->setDataBlock(mDebrisData->explosion);
   MatrixF placed;
   placed.setPosition(getPosition());
   explosion->setTransform(placed);
   explosion->setInitialState(getPosition(), Point3F(0, 0, 1), 1.0f);
   explosion->setGeneration(mGeneration);
   registerOrDelete(explosion);
}

void Debris::emitTrail(F32 dt)
{
   const Point3F& v = mVelocity;
   Point3F axis(0.0f, 0.0f, 1.0f);
   // A piece almost at rest gives no direction, so its particles get an upward axis; otherwise the
   // axis points back along the flight path.
   const bool tiny = v.x * v.x < 0.0001f && v.y * v.y < 0.0001f && v.z * v.z < 0.0001f;
   if (!tiny && v.len() > 0.0f)
   {
      axis = -v;
      axis.normalize();
   }
   // The time goes over in whole milliseconds: 0.0166 seconds become 16, and the fraction is cut
   // off.
   for (SimObjectPtr<ParticleEmitter>& emitter : mEmitterList)
      if (emitter)
         emitter->emitParticles(mLastPos, getPosition(), axis, mVelocity, U32(dt * 1000.0f));
}

// --- drawing ---------------------------------------------------------------------------------------

F32 Debris::getAlpha() const
{
   // Opacity follows the lifetime in the last second: 0.25 seconds left give 0.25. A piece with a
   // total lifetime of 0.5 starts half transparent.
   return mDebrisData && mDebrisData->fade && mLifetime < 1.0f ? mLifetime : 1.0f;
}

// Debris is drawn at once, not through the render bins.
bool Debris::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (!state || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   if (!state->isObjectVisible(this) || (!mShape && !mPart))
      return false;
   const F32 distance = (getPosition() - state->getCameraPosition()).len();
   const Point3F& scale = getScale();
   // A piece scaled by 2 at distance 100 picks its detail as if at 50. The largest axis decides.
   const F32 inverseScale = 1.0f / std::max(scale.x, std::max(scale.y, scale.z));
   if (mShape && mShape->selectCurrentDetail(distance * inverseScale) < 0)
      return false;
   if (mPart)
      mPart->selectCurrentDetail(distance * inverseScale);
   renderObject(state, nullptr);
   return false;
}

void Debris::renderObject(SceneState*, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const MatrixF projection = device->getProjectionMatrix();
   const RectI viewport = device->getViewport();
   device->pushWorldMatrix();
   device->multWorldMatrix(getRenderTransform());
   LightManager::ObjectScope lighting(this);
   TSMesh::RenderObjectScope renderObject(this);
   if (mShape)
   {
      // The alpha is put back to 1 after the draw so that a fade does not stay in the instance.
      // Parts are drawn without the fade.
      mShape->setAlphaAlways(getAlpha());
      mShape->render();
      mShape->setAlphaAlways(1.0f);
   }
   else if (mPart && mPart->getCurrentObjectDetail() != -1)
      mPart->render(mPart->getCurrentObjectDetail());
   device->popWorldMatrix();
   device->setProjectionMatrix(projection);
   device->setViewport(viewport);
}

ConsoleMethod(Debris, init, bool, 4, 4, "")
{
   Point3F position(0, 0, 0), velocity(0, 0, 0);
   // Each argument is a string of three numbers; components that fail to parse keep the 0 set
   // above.
   std::sscanf(argv[2], "%f %f %f", &position.x, &position.y, &position.z);
   std::sscanf(argv[3], "%f %f %f", &velocity.x, &velocity.y, &velocity.z);
   object->init(position, velocity);
   return true;
}
