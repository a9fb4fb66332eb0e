// Precipitation and its datablock: fields, the settings check, the script
// operations and their fades, the drop list, the per-tick simulation and the
// network forms. Drawing is in precipitationRender.cpp.
#include "game/fx/precipitation.h"

#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/connection/gameConnection.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/shaderData.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/core/guiTSCtrl.h"
#include "math/mMathFn.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"
#include "terrain/sky.h"

#include <algorithm>
#include <cmath>

// Simulates falling drops on each client from settings that the host owns and sends. Setters on
// the host mark mask bits, packUpdate writes the marked parts, and unpackUpdate applies them to
// the ghost, calling the same setters, which then start fades locally. Each ghost owns a linked
// list of drops; drops that have landed are also threaded onto a splash list through the same
// nodes. A tick steps the fades, resizes the list if needed, then moves the drops and ages the
// splashes, and blendTick derives the drawn positions. Box size and drop count must pass
// checkSettings before use.
IMPLEMENT_CO_DATABLOCK_V1(PrecipitationData);
IMPLEMENT_CO_NETOBJECT_V1(Precipitation);

ConsoleDataBlockPtrType(TypePrecipitationDataPtr, PrecipitationData);

namespace
{
constexpr F32 TwoPi = 2.0f * M_PI_F;
// Where a drop's cut-off lies when nothing is below it.
const Point3F kNoHit(0, 0, -1000);
// The cut-off ray reaches this far below and (following the camera) above
// a drop.
constexpr F32 RayBelow = 100.0f;
constexpr F32 RayAbove = 500.0f;

// The cells of a texture of perSide x perSide (none for a side outside
// 1..MaxCellsPerSide, which a datablock from the network may bring).
S32 cellCount(S32 perSide)
{
   return perSide > 0 && perSide <= Precipitation::MaxCellsPerSide ? perSide * perSide : 0;
}
} // namespace

// --- datablock ----------------------------------------------------------------------------------

PrecipitationData::PrecipitationData()
{
   // The names start as the interned empty string, so they can be read as text before a script
   // sets them.
   dropTexture = dropShader = splashTexture = splashShader = StringTable::insert("");
}

void PrecipitationData::registerFields()
{
   Parent::registerFields();
   addField("soundProfile", TypeAudioProfilePtr, Offset(soundProfile, PrecipitationData));
   addField("dropTexture", TypeFilename, Offset(dropTexture, PrecipitationData));
   addField("dropShader", TypeString, Offset(dropShader, PrecipitationData));
   addField("splashTexture", TypeFilename, Offset(splashTexture, PrecipitationData));
   addField("splashShader", TypeString, Offset(splashShader, PrecipitationData));
   addField("dropsPerSide", TypeS32, Offset(dropsPerSide, PrecipitationData));
   addField("splashesPerSide", TypeS32, Offset(splashesPerSide, PrecipitationData));
}

bool PrecipitationData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // On a receiving client only the id is known so far. A profile that cannot be found is logged
   // and the datablock stays in use without sound.
   if (!soundProfile && soundProfileId != 0)
   {
      soundProfile = dynamic_cast<AudioProfile*>(Sim::findObject(U32(soundProfileId)));
      if (!soundProfile)
         Con::errorf("Error, unable to load sound profile for precipitation datablock");
   }
   return true;
}

void PrecipitationData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The id goes as its distance from FirstId to fit DataBlockIdBits; unpackData adds it back.
   if (stream->writeFlag(soundProfile != nullptr))
      stream->writeInt(S32(soundProfile->getId() - SimDataBlock::FirstId), GameBase::DataBlockIdBits);
   for (StringTableEntry text : {dropTexture, dropShader, splashTexture, splashShader})
      stream->writeString(text ? text : "");
   stream->write(dropsPerSide);
   stream->write(splashesPerSide);
}

void PrecipitationData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Reset first, so a packet without a sound does not leave the id of an earlier one.
   soundProfileId = 0;
   if (stream->readFlag())
      soundProfileId = stream->readInt(GameBase::DataBlockIdBits) + S32(SimDataBlock::FirstId);
   for (StringTableEntry* text : {&dropTexture, &dropShader, &splashTexture, &splashShader})
      *text = stream->readInternedString(true);
   stream->read(&dropsPerSide);
   stream->read(&splashesPerSide);
}

// --- fields and lifetime ------------------------------------------------------------------------

Precipitation::Precipitation()
{
   mTypeMask |= ProjectileObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
}

// onRemove frees the drops only for a ghost; this covers an object that is destroyed otherwise. On
// an emptied list it does nothing.
Precipitation::~Precipitation()
{
   clearDrops();
}

void Precipitation::registerFields()
{
   Parent::registerFields();
   const auto f = [](const char* name, S32 type, dsize_t offset) { addField(name, type, offset); };
   addGroup("Rendering");
   f("dropSize", TypeF32, Offset(mDropSize, Precipitation));
   f("splashSize", TypeF32, Offset(mSplashSize, Precipitation));
   f("splashMS", TypeS32, Offset(mSplashMS, Precipitation));
   f("animateSplashes", TypeBool, Offset(mAnimateSplashes, Precipitation));
   f("dropAnimateMS", TypeS32, Offset(mDropAnimateMS, Precipitation));
   f("fadeDist", TypeF32, Offset(mFadeDist, Precipitation));
   f("fadeDistEnd", TypeF32, Offset(mFadeDistEnd, Precipitation));
   f("useTrueBillboards", TypeBool, Offset(mUseTrueBillboards, Precipitation));
   f("useLighting", TypeBool, Offset(mUseLighting, Precipitation));
   f("glowIntensity", TypeColorF, Offset(mGlowIntensity, Precipitation));
   f("reflect", TypeBool, Offset(mReflect, Precipitation));
   f("rotateWithCamVel", TypeBool, Offset(mRotateWithCamVel, Precipitation));
   endGroup("Rendering");
   addGroup("Collision");
   f("doCollision", TypeBool, Offset(mDoCollision, Precipitation));
   f("hitPlayers", TypeBool, Offset(mHitPlayers, Precipitation));
   f("hitVehicles", TypeBool, Offset(mHitVehicles, Precipitation));
   endGroup("Collision");
   addGroup("Movement");
   f("followCam", TypeBool, Offset(mFollowCam, Precipitation));
   f("useWind", TypeBool, Offset(mUseWind, Precipitation));
   f("minSpeed", TypeF32, Offset(mMinSpeed, Precipitation));
   f("maxSpeed", TypeF32, Offset(mMaxSpeed, Precipitation));
   f("minMass", TypeF32, Offset(mMinMass, Precipitation));
   f("maxMass", TypeF32, Offset(mMaxMass, Precipitation));
   endGroup("Movement");
   addGroup("Turbulence");
   f("maxTurbulence", TypeF32, Offset(mMaxTurbulence, Precipitation));
   f("turbulenceSpeed", TypeF32, Offset(mTurbulenceSpeed, Precipitation));
   f("useTurbulence", TypeBool, Offset(mUseTurbulence, Precipitation));
   endGroup("Turbulence");
   f("numDrops", TypeS32, Offset(mNumDrops, Precipitation));
   f("boxWidth", TypeF32, Offset(mBoxWidth, Precipitation));
   f("boxHeight", TypeF32, Offset(mBoxHeight, Precipitation));
}

bool Precipitation::checkSettings(const char* where) const
{
   // Written as "not above 0" so that a NaN is refused too; the isfinite tests catch infinity. The
   // wrapping divides by these sizes through fmod, where 0 would give NaN positions.
   if (!(mBoxWidth > 0.0f) || !(mBoxHeight > 0.0f) || !std::isfinite(mBoxWidth) ||
       !std::isfinite(mBoxHeight))
   {
      Con::errorf("%s: box %g x %g refused; boxWidth and boxHeight must be above 0", where,
                  mBoxWidth, mBoxHeight);
      return false;
   }
   if (mNumDrops < 0 || mNumDrops > MaxDrops)
   {
      Con::errorf("%s: numDrops %d refused; at most %d", where, mNumDrops, MaxDrops);
      return false;
   }
   return true;
}

// Keeps the last box and drop count that passed checkSettings, to which restoreSettings returns
// after a refused edit or packet. Call it only after a successful check.
void Precipitation::rememberSettings()
{
   mGoodBox[0] = mBoxWidth;
   mGoodBox[1] = mBoxHeight;
   mGoodDrops = mNumDrops;
}

void Precipitation::restoreSettings()
{
   mBoxWidth = mGoodBox[0];
   mBoxHeight = mGoodBox[1];
   mNumDrops = mGoodDrops;
}

void Precipitation::updateObjectBox()
{
   // A field that follows the camera gets a box of two million units a side, so it is found in
   // view wherever the camera goes. Otherwise the box is centred on the object: a width of 200 and
   // a height of 100 give -100 to 100 across and -50 to 50 in height. dropBox uses that second
   // form as the drops' limits.
   if (mFollowCam)
      mObjBox = Box3F(-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f);
   else
      mObjBox = Box3F(-mBoxWidth / 2, -mBoxWidth / 2, -mBoxHeight / 2, mBoxWidth / 2,
                      mBoxWidth / 2, mBoxHeight / 2);
   resetWorldBox();
}

// A missing or empty preference means full density. A negative one gives 0, and so does text that
// is not a number, because atof returns 0 for it; infinity and NaN fall back to 1.
F32 Precipitation::readDensity()
{
   const char* text = Con::getVariable("$pref::precipitationDensity");
   if (!text || !*text)
      return 1.0f;
   const F32 density = F32(std::atof(text));
   return std::isfinite(density) ? std::max(density, 0.0f) : 1.0f;
}

bool Precipitation::onAdd()
{
   // The settings are checked before the parent adds the object, so a refused one has nothing to
   // undo.
   if (!checkSettings("Precipitation::onAdd") || !Parent::onAdd())
      return false;
   rememberSettings();
   // Read before the first tick, since stepFades resizes the list when the preference differs from
   // this value.
   mDensity = readDensity();
   updateObjectBox();
   if (isGhost())
   {
      startSound();
      resizeDropList();
      buildRenderBuffers();
      initMaterials();
   }
   addToScene();
   return true;
}

void Precipitation::onRemove()
{
   removeFromScene();
   Parent::onRemove();
   stopSound();
   if (isGhost())
      clearDrops();
}

bool Precipitation::assignDataBlock(GameBaseData* dataBlock)
{
   auto* data = dynamic_cast<PrecipitationData*>(dataBlock);
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mData = data;
   if (isGhost())
   {
      // The sound of the datablock before goes with it.
      stopSound();
      startSound();
      initMaterials();
      buildRenderBuffers();
   }
   return notifyNewDataBlock();
}

void Precipitation::afterFieldEdit()
{
   // A refused edit puts back the box and the drop count only; other edited fields keep their new
   // values.
   if (checkSettings("Precipitation"))
      rememberSettings();
   else
      restoreSettings();
   Parent::afterFieldEdit();
   updateObjectBox();
   // DataMask makes the next update carry every setting, not just the edited one.
   if (!isGhost())
      markDirty(DataMask);
}

void Precipitation::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   if (!isGhost())
      markDirty(TransformMask);
}

void Precipitation::startSound()
{
   // One handle at a time, so repeated calls do not stack sounds.
   if (mSoundHandle || !mData || !mData->soundProfile)
      return;
   mSoundHandle = alxPlayProfile(mData->soundProfile, &getTransform());
}

void Precipitation::stopSound()
{
   if (mSoundHandle)
      alxStop(mSoundHandle);
   // Zero marks that nothing plays, which lets startSound start again.
   mSoundHandle = 0;
}

// --- script operations --------------------------------------------------------------------------

void Precipitation::setPercentage(F32 percentage)
{
   // Anything not finite counts as 0, and the result stays within 0 to 1. A running storm fade is
   // ended, or its next step would overwrite the value.
   mPercentage = std::clamp(std::isfinite(percentage) ? percentage : 0.0f, 0.0f, 1.0f);
   mStorm.valid = false;
   if (!isGhost())
      markDirty(PercentageMask);
}

void Precipitation::modifyStorm(F32 percentage, U32 ms)
{
   // A change without duration is a plain percentage and travels under PercentageMask instead of
   // StormMask.
   if (ms == 0)
   {
      setPercentage(percentage);
      return;
   }
   mStorm.to[0] = std::clamp(std::isfinite(percentage) ? percentage : 0.0f, 0.0f, 1.0f);
   mStorm.duration = ms;
   // The host only notes the goal and the duration; each ghost runs the fade on its own clock. It
   // starts from the current percentage, so a storm ordered in the middle of another goes on
   // without a jump.
   if (isGhost())
   {
      mStorm.valid = true;
      mStorm.from[0] = mPercentage;
      mStorm.startTime = Platform::getVirtualTime();
   }
   else
      markDirty(StormMask);
}

void Precipitation::setTurbulence(F32 max, F32 speed, U32 ms)
{
   // One bad number turns both to 0, which means no turbulence.
   if (!std::isfinite(max) || !std::isfinite(speed))
      max = speed = 0.0f;
   // With no duration a ghost takes the values at once and drops any fade under way.
   if (isGhost() && ms == 0)
   {
      mTurbulenceFade.valid = false;
      mMaxTurbulence = max;
      mUseTurbulence = max > 0.0f;
      mTurbulenceSpeed = speed;
      return;
   }
   mTurbulenceFade.to[0] = max;
   mTurbulenceFade.to[1] = speed;
   mTurbulenceFade.duration = ms;
   if (isGhost())
   {
      mTurbulenceFade.valid = true;
      mTurbulenceFade.from[0] = mMaxTurbulence;
      mTurbulenceFade.from[1] = mTurbulenceSpeed;
      mTurbulenceFade.startTime = Platform::getVirtualTime();
   }
   else
      markDirty(TurbulenceMask);
}

// --- the drop list ------------------------------------------------------------------------------

U32 Precipitation::wantedDrops() const
{
   // With 1000 drops, a percentage of 0.5 and a density of 0.5 the result is 250. A density above
   // 1 can ask for more than numDrops, but never for more than MaxDrops.
   const F32 wanted = F32(std::clamp(mNumDrops, 0, MaxDrops)) * mPercentage * readDensity();
   return std::isfinite(wanted) && wanted > 0.0f ? U32(std::min(wanted, F32(MaxDrops))) : 0u;
}

U32 Precipitation::getDropCount() const
{
   U32 count = 0;
   for (const PrecipitationDrop* drop = mDropHead; drop; drop = drop->next)
      ++count;
   return count;
}

U32 Precipitation::getSplashCount() const
{
   U32 count = 0;
   for (const PrecipitationDrop* drop = mSplashHead; drop; drop = drop->nextSplash)
      ++count;
   return count;
}

void Precipitation::clearDrops()
{
   // The drop list owns the nodes. The splash list only links some of the same ones, so resetting
   // its head is enough.
   while (mDropHead)
   {
      PrecipitationDrop* next = mDropHead->next;
      delete mDropHead;
      mDropHead = next;
   }
   mSplashHead = nullptr;
}

void Precipitation::resizeDropList()
{
   const U32 wanted = wantedDrops();
   if (wanted == 0)
   {
      clearDrops();
      return;
   }
   U32 count = 0;
   PrecipitationDrop* last = nullptr;
   // Stops at the last drop to keep: with five drops and three wanted, last is the third and count
   // is 3. With too few, last is the end of the list, or null when it is empty.
   for (PrecipitationDrop* drop = mDropHead; drop && count < wanted; drop = drop->next, ++count)
      last = drop;
   if (count == wanted && last)
   {
      // Too long: the rest leaves both lists.
      PrecipitationDrop* rest = last->next;
      last->next = nullptr;
      while (rest)
      {
         PrecipitationDrop* next = rest->next;
         // Must come before the delete, or the splash list would keep a pointer to freed memory.
         endSplash(rest);
         delete rest;
         rest = next;
      }
      return;
   }
   // A new drop gets its cut-off at once: one that stays inside the box
   // would otherwise keep the cut-off at the origin and splash there.
   const Point3F wind = getWindVelocity();
   // Adds the shortfall at the end: from three to five drops, the loop runs twice. Drops already
   // falling are not disturbed.
   for (; count < wanted; ++count)
   {
      auto* drop = new PrecipitationDrop;
      (last ? last->next : mDropHead) = drop;
      last = drop;
      spawnNewDrop(drop);
      computeDropCutoff(drop, wind);
   }
}

void Precipitation::respawnDrop(PrecipitationDrop* drop)
{
   const F32 now = F32(Platform::getVirtualTime());
   drop->fallSpeed = mMinSpeed + Platform::randomUnit() * (mMaxSpeed - mMinSpeed);
   // x and y run from 0 to boxWidth, counted from the box corner; wrapDropIntoBox adds the corner
   // for a drop it respawns. z is left to the caller.
   drop->position.x = Platform::randomUnit() * mBoxWidth;
   drop->position.y = Platform::randomUnit() * mBoxWidth;
   // A random start in the past keeps the drops from showing the same cell at the same time.
   drop->animStartMS = U32(Platform::randomUnit() * now);
   const S32 cells = mData ? cellCount(mData->dropsPerSide) : 16;
   // The half taken off keeps the index below the cell count: 16 cells give at most 15.5, cut to
   // 15. No cells would give a negative number, which the max turns into cell 0. An animated drop
   // gets its cell from stepDrop instead.
   if (mDropAnimateMS <= 0)
      drop->texCoordIndex = U32(std::max(0.0f, Platform::randomUnit() * (F32(cells) - 0.5f)));
   drop->valid = true;
   drop->phase = Platform::randomUnit() * TwoPi;
   drop->mass = mMinMass + Platform::randomUnit() * (mMaxMass - mMinMass);
   // Wind and turbulence are divided by the mass.
   if (!(drop->mass > 0.0f) || !std::isfinite(drop->mass))
      drop->mass = 1.0f;
}

void Precipitation::spawnNewDrop(PrecipitationDrop* drop)
{
   respawnDrop(drop);
   // New drops are spread over the whole height, so a fresh field does not come down as one sheet.
   // Their x and y may lie outside the box and are wrapped in by later ticks.
   drop->position.z = Platform::randomUnit() * mBoxHeight - mBoxHeight / 2;
}

Point3F Precipitation::getWindVelocity() const
{
   if (!mUseWind || !gClientSceneGraph)
      return Point3F(0, 0, 0);
   const auto* sky = dynamic_cast<const Sky*>(gClientSceneGraph->getCurrentSky());
   // The sky's wind enters with its sign reversed. No sky, or a sky of another type, means still
   // air.
   return sky ? -sky->getWindVelocity() : Point3F(0, 0, 0);
}

// Finds in advance where the drop will land, so a tick needs only to compare heights. One ray is
// cast when the drop is created or wrapped, and again when its cut-off was a player.
void Precipitation::computeDropCutoff(PrecipitationDrop* drop, const Point3F& windVelocity)
{
   if (!mDoCollision)
   {
      drop->hitPosition = kNoHit;
      drop->valid = true;
      return;
   }
   // The same path that stepDrop follows each tick: wind divided by mass, less the fall speed. A
   // light drop is therefore slanted more than a heavy one.
   Point3F dir = windVelocity / drop->mass - Point3F(0, 0, drop->fallSpeed);
   dir.normalize();
   Point3F end = drop->position + dir * RayBelow;
   // When following the camera, the ray starts far above the drop so that it also meets a roof
   // overhead. With the drop at height 10 and a roof at 50 the hit lies above the drop, which
   // hides it indoors.
   Point3F start = mFollowCam ? drop->position - dir * RayAbove : drop->position;
   if (!mFollowCam)
   {
      // Without the camera the drops live in the object's space: the ray goes out to world space
      // for the cast, and the hit comes back below.
      getTransform().mulPointInPlace(start);
      getTransform().mulPointInPlace(end);
   }
   RayInfo hit;
   if (gClientContainer.castRay(start, end, mHitMask, &hit) && hit.object)
   {
      drop->hitPosition = hit.point;
      if (!mFollowCam)
         getWorldTransform().mulPointInPlace(drop->hitPosition);
      drop->hitType = hit.object->getType();
   }
   else
      drop->hitPosition = kNoHit;
   // A drop already under its cut-off is not shown. Without a hit the cut-off is 1000 below the
   // origin, so the drop stays visible.
   drop->valid = drop->hitPosition.z < drop->position.z;
}

namespace
{
// v brought into [min, min + size) from below or (max - size, max] from above
// by whole sizes, as repeated adding would, in one step.
F32 wrapBelow(F32 v, F32 min, F32 size)
{
   // For a range starting at -100 with size 200, -130 is 30 too low and comes in at 70. A whole
   // multiple such as -500 lands on the minimum itself.
   const F32 r = std::fmod(min - v, size);
   return r == 0.0f ? min : min + size - r;
}

F32 wrapAbove(F32 v, F32 max, F32 size)
{
   // The mirror case: with a maximum of 100 and size 200, 130 becomes -70.
   const F32 r = std::fmod(v - max, size);
   return r == 0.0f ? max : max - size + r;
}

bool finite(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

void Precipitation::wrapDropIntoBox(PrecipitationDrop* drop, const Box3F& box,
                                    const Point3F& windVelocity)
{
   Point3F& p = drop->position;
   // A position that is not finite would fail every comparison below. Placing it just under the
   // floor sends it through the respawn branch, which draws new x and y values.
   if (!finite(p))
      p.set(box.minExtents.x, box.minExtents.y, box.minExtents.z - 1.0f);
   // Falling through the floor makes a new drop with its own speed, mass and place; leaving by the
   // top or a side only shifts the same drop. The chain handles one axis a call, so a drop outside
   // on two is brought in over two ticks.
   if (p.z < box.minExtents.z)
   {
      respawnDrop(drop);
      p.x += box.minExtents.x;
      p.y += box.minExtents.y;
      // Keeps the overshoot: with a box from -50 to 50, a drop at -51 re-enters at 49, so drops do
      // not bunch at the top.
      p.z = wrapBelow(p.z, box.minExtents.z, mBoxHeight);
   }
   else if (p.z > box.maxExtents.z)
      p.z = wrapAbove(p.z, box.maxExtents.z, mBoxHeight);
   else if (p.x < box.minExtents.x)
      p.x = wrapBelow(p.x, box.minExtents.x, mBoxWidth);
   else if (p.x > box.maxExtents.x)
      p.x = wrapAbove(p.x, box.maxExtents.x, mBoxWidth);
   else if (p.y < box.minExtents.y)
      p.y = wrapBelow(p.y, box.minExtents.y, mBoxWidth);
   else if (p.y > box.maxExtents.y)
      p.y = wrapAbove(p.y, box.maxExtents.y, mBoxWidth);
   else
      return;
   // Reached only by a drop that moved by wrapping, so the ray is not cast for every drop on every
   // tick.
   computeDropCutoff(drop, windVelocity);
}

void Precipitation::startSplash(PrecipitationDrop* drop, U32 now)
{
   // A drop alone in the list has no neighbours either, so the head is compared as well. One
   // already in the list is not linked twice; its splash just starts over.
   if (drop != mSplashHead && !drop->previousSplash && !drop->nextSplash)
   {
      drop->nextSplash = mSplashHead;
      if (mSplashHead)
         mSplashHead->previousSplash = drop;
      mSplashHead = drop;
   }
   // The same field times the falling animation and the splash.
   drop->animStartMS = now;
   if (!mAnimateSplashes)
   {
      const S32 cells = mData ? cellCount(mData->splashesPerSide) : 4;
      drop->texCoordIndex = U32(std::max(0.0f, Platform::randomUnit() * (F32(cells) - 0.5f)));
   }
}

// Unlinks a drop from the splash list (a drop not in it is left alone).
void Precipitation::endSplash(PrecipitationDrop* drop)
{
   // The head has no predecessor and is recognised by comparison. With A, B and C linked, removing
   // B joins A to C in both directions.
   if (drop->previousSplash)
      drop->previousSplash->nextSplash = drop->nextSplash;
   else if (drop == mSplashHead)
      mSplashHead = drop->nextSplash;
   if (drop->nextSplash)
      drop->nextSplash->previousSplash = drop->previousSplash;
   // Cleared links are how startSplash sees that the drop can be linked again.
   drop->nextSplash = drop->previousSplash = nullptr;
}

// --- the tick -----------------------------------------------------------------------------------

// The view counts a frame when it starts drawing it, and ticks run between
// frames: a frame drawn last shows as the current count or the one before.
bool Precipitation::wasRendered() const
{
   const S32 frame = GuiTSCtrl::getFrameCount();
   return mLastRenderFrame >= 0 && (mLastRenderFrame == frame || mLastRenderFrame + 1 == frame);
}

void Precipitation::markRendered()
{
   mLastRenderFrame = GuiTSCtrl::getFrameCount();
}

void Precipitation::stepFades(U32 now)
{
   const auto progress = [now](const Fade& fade) {
      // The unsigned difference stays right when the clock wraps: a start of 4294967290 and a time
      // of 10 give 16 ms. A zero duration counts as finished.
      return fade.duration ? F32(U32(now - fade.startTime)) / F32(fade.duration) : 1.0f;
   };
   if (mStorm.valid)
   {
      const F32 t = progress(mStorm);
      // At the end the goal itself is stored, free of rounding. On the way from 0.2 to 1 over 2000
      // ms, 500 ms give 0.75 * 0.2 + 0.25 * 1 = 0.4.
      if (t >= 1.0f)
      {
         mStorm.valid = false;
         mPercentage = mStorm.to[0];
      }
      else
         mPercentage = (1.0f - t) * mStorm.from[0] + t * mStorm.to[0];
      resizeDropList();
   }
   const F32 density = readDensity();
   // The preference can change at any moment without a message, so it is compared each tick; the
   // margin ignores tiny differences.
   if (std::fabs(density - mDensity) > 0.001f)
   {
      resizeDropList();
      mDensity = density;
   }
}

Box3F Precipitation::dropBox(const Point3F& camera, const Point3F& forward) const
{
   if (!mFollowCam)
      return mObjBox;
   const Point3F half(mBoxWidth / 2, mBoxWidth / 2, mBoxHeight / 2);
   // Pushes the box a quarter of its size toward the view. Looking along y with a width of 200, it
   // reaches from 50 behind the camera to 150 ahead, so more drops fall where they can be seen.
   const Point3F ahead =
       Point3F(forward.x * mBoxWidth, forward.y * mBoxWidth, forward.z * mBoxHeight) * 0.25f;
   return Box3F(camera - half + ahead, camera + half + ahead);
}

void Precipitation::stepDrop(PrecipitationDrop* drop, const Box3F& box, const Point3F& wind,
                             const Point3F& camera, const Point3F& forward, F32 fovLimit, U32 now)
{
   if (mUseTurbulence)
      drop->phase += mTurbulenceSpeed;
   // Speeds are distances per tick, so no time step appears here.
   drop->position += wind / drop->mass;
   drop->position.z -= drop->fallSpeed;
   // Wrapping comes before the landing test, so that a drop moved to the top is compared with its
   // new cut-off and not the old one.
   wrapDropIntoBox(drop, box, wind);
   if (drop->valid && drop->hitPosition.z > drop->position.z)
   {
      // A player may have moved since the ray was cast, so the drop looks again instead of
      // splashing in the air.
      if (drop->hitType & PlayerObjectType)
         computeDropCutoff(drop, wind);
      else
      {
         // The drop stays hidden until a wrap computes its next cut-off; until then this also
         // keeps it from splashing again.
         drop->valid = false;
         if (mSplashMS > 0)
            startSplash(drop, now);
      }
   }
   // Around the camera, a drop is drawn only if its distance along the view direction exceeds the
   // limit; drops behind the camera fail. A fixed field marks every drop.
   drop->toRender = !mFollowCam || mDot(drop->position - camera, forward) > fovLimit;
   if (drop->valid && drop->toRender && mDropAnimateMS > 0 && mData)
   {
      // Only the fraction of the cycle counts: 2500 ms at 1000 ms a cycle is 2.5, so with 16 cells
      // the drop shows cell 8.
      const F32 cycles = F32(U32(now - drop->animStartMS)) / F32(mDropAnimateMS);
      const S32 cells = cellCount(mData->dropsPerSide);
      drop->texCoordIndex = U32((cycles - std::floor(cycles)) * F32(std::max(cells, 0)));
   }
}

void Precipitation::stepSplashes(U32 now)
{
   const S32 cells = mData ? cellCount(mData->splashesPerSide) : 0;
   for (PrecipitationDrop* drop = mSplashHead; drop;)
   {
      // Taken before endSplash, which clears the link.
      PrecipitationDrop* next = drop->nextSplash;
      // With splashMS at 0 or less every splash ends at once. Otherwise 250 ms of 500 is 0.5,
      // which shows cell 2 of 4.
      const F32 t = mSplashMS > 0 ? F32(U32(now - drop->animStartMS)) / F32(mSplashMS) : 1.0f;
      if (t < 1.0f)
      {
         if (mAnimateSplashes)
            drop->texCoordIndex = U32(t * F32(std::max(cells, 0)));
      }
      else
         endSplash(drop);
      drop = next;
   }
}

void Precipitation::advanceDrops(const Point3F& camera, const Point3F& forward, F32 fovLimit,
                                 U32 now)
{
   const Box3F box = dropBox(camera, forward);
   // Wind is looked up once and shared by all drops of the tick.
   const Point3F wind = getWindVelocity();
   for (PrecipitationDrop* drop = mDropHead; drop; drop = drop->next)
      stepDrop(drop, box, wind, camera, forward, fovLimit, now);
   // Runs after the drops, so a splash started in this tick already shows its first cell when
   // animated.
   stepSplashes(now);
}

void Precipitation::simulateTick(const MoveRecord* move)
{
   Parent::simulateTick(move);
   if (!isGhost())
      return;
   const U32 now = Platform::getVirtualTime();
   // Ahead of the drawn test, so a storm fades on schedule even while the field is out of view.
   stepFades(now);
   if (std::fabs(mDensity) < 0.0001f)
      return;
   if (mTurbulenceFade.valid)
   {
      const Fade& fade = mTurbulenceFade;
      const F32 t = fade.duration ? F32(U32(now - fade.startTime)) / F32(fade.duration) : 1.0f;
      // Limited to 1 so that the last step lands on the goal. A fade from 0 to 2 over 1000 ms
      // gives 0.5 after 250 ms, and a result of 0 switches turbulence off.
      const F32 u = std::min(t, 1.0f);
      mMaxTurbulence = (1.0f - u) * fade.from[0] + u * fade.to[0];
      mTurbulenceSpeed = (1.0f - u) * fade.from[1] + u * fade.to[1];
      mTurbulenceFade.valid = t < 1.0f;
      mUseTurbulence = mMaxTurbulence > 0.0f;
   }
   // Drops that were not drawn lately stand still, which saves the work of moving them.
   if (!wasRendered())
      return;
   GameConnection* connection = GameConnection::getConnectionToServer();
   ShapeBase* cameraObject = connection ? connection->getCameraObject() : nullptr;
   if (!cameraObject)
      return;
   MatrixF eye;
   cameraObject->getEyeTransform(&eye);
   Point3F camera = eye.getPosition();
   Point3F forward;
   // Column 1 of the eye transform is the direction of view.
   eye.getColumn(1, forward);
   const F32 fovLimit = cameraObject->getCameraFov() / 180.0f;
   // The drops of a fixed field are in object space, so the camera is brought there too. The
   // direction is normalised afterwards, as dropBox and the distance test expect unit length.
   if (!mFollowCam)
   {
      getWorldTransform().mulPointInPlace(camera);
      getWorldTransform().mulVectorInPlace(forward);
   }
   forward.normalize();
   advanceDrops(camera, forward, fovLimit, now);
}

void Precipitation::blendTick(F32 fraction)
{
   Parent::blendTick(fraction);
   if (!wasRendered())
      return;
   // Draws the drop up to one tick ahead of its simulated position, along the same path as
   // stepDrop. With a fraction of 0.75 and a fall speed of 0.4, it appears 0.1 lower.
   const F32 d = 1.0f - fraction;
   const Point3F wind = getWindVelocity();
   for (PrecipitationDrop* drop = mDropHead; drop; drop = drop->next)
   {
      if (!drop->valid || !drop->toRender)
         continue;
      Point3F shift = wind * d;
      // Turbulence sways only the drawn position, so it does not build up in the simulated one or
      // affect landing.
      if (mUseTurbulence)
      {
         const F32 a = drop->phase + d * mTurbulenceSpeed;
         shift += Point3F(std::sin(a) * mMaxTurbulence, std::cos(a) * mMaxTurbulence, 0.0f);
      }
      drop->renderPosition = drop->position + shift / drop->mass;
      drop->renderPosition.z -= d * drop->fallSpeed;
   }
}

// --- network form -------------------------------------------------------------------------------

namespace
{
// The data block's numbers in their order on the wire; the integers go as
// their 32 bits.
struct DataNumbers
{
   Precipitation& p;
   // Packing and unpacking both walk this one list, so the order cannot differ between them. A
   // change here alters the packet at both ends.
   template <class F> void each(F&& f)
   {
      f(p.mDropSize), f(p.mSplashSize), f(p.mSplashMS), f(p.mDropAnimateMS), f(p.mNumDrops);
      f(p.mMinSpeed), f(p.mMaxSpeed), f(p.mBoxWidth), f(p.mBoxHeight), f(p.mMinMass);
      f(p.mMaxMass), f(p.mMaxTurbulence), f(p.mTurbulenceSpeed), f(p.mFadeDist);
      f(p.mFadeDistEnd), f(p.mGlowIntensity.red), f(p.mGlowIntensity.green);
      f(p.mGlowIntensity.blue), f(p.mGlowIntensity.alpha);
   }
   template <class F> void flags(F&& f)
   {
      f(p.mReflect), f(p.mRotateWithCamVel), f(p.mDoCollision), f(p.mHitPlayers);
      f(p.mHitVehicles), f(p.mUseTrueBillboards), f(p.mUseTurbulence), f(p.mUseLighting);
      f(p.mUseWind), f(p.mFollowCam), f(p.mAnimateSplashes);
   }
};

bool finiteMatrix(const MatrixF& m)
{
   for (U32 i = 0; i < 16; ++i)
      if (!std::isfinite(m[i]))
         return false;
   return true;
}
} // namespace

U32 Precipitation::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // A field that follows the camera is placed around the viewer and needs no transform.
   if (stream->writeFlag(!mFollowCam && (mask & TransformMask)))
      stream->writeTransform(getTransform());
   DataNumbers numbers{*this};
   if (stream->writeFlag(mask & DataMask))
   {
      numbers.each([stream](auto& value) { stream->write(value); });
      numbers.flags([stream](bool& value) { stream->writeFlag(value); });
   }
   if (stream->writeFlag((mask & TurbulenceMask) && !(mask & DataMask)))
   {
      stream->write(mTurbulenceFade.to[0]);
      stream->write(mTurbulenceFade.to[1]);
      stream->write(mTurbulenceFade.duration);
   }
   if (stream->writeFlag(mask & PercentageMask))
      stream->write(mPercentage);
   // A storm is held back when the mask has bits beyond these three: a storm with the data block
   // goes out, a storm with a transform does not.
   const U32 others = mask & ~(DataMask | PercentageMask | StormMask);
   if (stream->writeFlag((mask & StormMask) && !others))
   {
      stream->write(mStorm.to[0]);
      stream->write(mStorm.duration);
   }
   return remaining;
}

void Precipitation::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // Taken before anything is read, to see at the end whether the drop count changed. Density is
   // left out, as stepFades watches it.
   const U32 dropsBefore = U32(std::max(0.0f, F32(mNumDrops) * mPercentage));
   if (stream->readFlag())
   {
      MatrixF transform;
      stream->readTransform(&transform);
      if (stream->hasError() || !finiteMatrix(transform))
      {
         NetConnection::setPacketError("Invalid packet: Precipitation transform.");
         return;
      }
      setTransform(transform);
   }
   if (stream->readFlag())
   {
      DataNumbers numbers{*this};
      numbers.each([stream](auto& value) { stream->read(&value); });
      numbers.flags([stream](bool& value) { value = stream->readFlag(); });
      // The numbers were read straight into the fields, so on failure the last accepted box and
      // count must be put back before leaving.
      if (stream->hasError() || !checkSettings("Precipitation update"))
      {
         restoreSettings();
         NetConnection::setPacketError("Invalid packet: Precipitation settings.");
         return;
      }
      rememberSettings();
      // Rebuilt here because hitPlayers has just arrived; the rays of computeDropCutoff use this
      // mask.
      mHitMask = BaseHitMask | (mHitPlayers ? U32(PlayerObjectType) : 0u);
      // The data block brings its own turbulence values, which a fade still running would
      // overwrite on the next tick.
      mTurbulenceFade.valid = false;
   }
   if (stream->readFlag())
   {
      F32 max = 0.0f, speed = 0.0f;
      U32 ms = 0;
      stream->read(&max);
      stream->read(&speed);
      stream->read(&ms);
      // On a ghost this starts the fade, or applies the values at once when ms is 0.
      setTurbulence(max, speed, ms);
   }
   if (stream->readFlag())
   {
      F32 percentage = 1.0f;
      stream->read(&percentage);
      setPercentage(percentage);
   }
   if (stream->readFlag())
   {
      F32 percentage = 1.0f;
      U32 ms = 0;
      stream->read(&percentage);
      stream->read(&ms);
      modifyStorm(percentage, ms);
   }
   if (stream->hasError())
   {
      NetConnection::setPacketError("Invalid packet: Precipitation update.");
      return;
   }
   // An update that arrives before the object is added changes only the fields, as onAdd then
   // builds the list and buffers itself. The percentage of a storm changes later, in stepFades,
   // which resizes the list as it goes.
   if (U32(std::max(0.0f, F32(mNumDrops) * mPercentage)) != dropsBefore && isProperlyAdded())
   {
      resizeDropList();
      buildRenderBuffers();
   }
   // The box size or the choice to follow the camera may have changed.
   updateObjectBox();
}

// --- script methods -----------------------------------------------------------------------------

ConsoleMethod(Precipitation, setPercentange, void, 3, 3, "")
{
   // The argument is a share from 0 to 1: 0.25 keeps a quarter of the drops, and 25 is cut to 1.
   object->setPercentage(F32(std::atof(argv[2])));
}

ConsoleMethod(Precipitation, modifyStorm, void, 4, 4, "")
{
   const F32 seconds = F32(std::atof(argv[3]));
   // Scripts give seconds: 2.5 becomes 2500 ms. The upper limit still fits 32 unsigned bits, and a
   // negative time becomes 0, an immediate change. A NaN passes through the clamp, so it is tested
   // below.
   const F32 ms = std::clamp(seconds * 1000.0f, 0.0f, 4.0e9f);
   object->modifyStorm(F32(std::atof(argv[2])), U32(std::isfinite(ms) ? ms : 0.0f));
}

ConsoleMethod(Precipitation, setTurbulence, void, 5, 5, "")
{
   const F32 seconds = F32(std::atof(argv[4]));
   const F32 ms = std::clamp(seconds * 1000.0f, 0.0f, 4.0e9f);
   // The arguments are the strength, the speed and the seconds of the fade, in that order.
   object->setTurbulence(F32(std::atof(argv[2])), F32(std::atof(argv[3])),
                         U32(std::isfinite(ms) ? ms : 0.0f));
}
