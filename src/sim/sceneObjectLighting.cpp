// What lighting asks of a scene object: the light-map colour of the ground
// beneath it (sampled again after each move of a ghost, and faded towards
// over time), and the lights its lightGroupName names.
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <string>

namespace
{
// Ground that carries light maps: terrain, interiors, streamed terrain.
constexpr U32 kLitGroundMask = TerrainObjectType | InteriorObjectType | AtlasObjectType;
constexpr F32 kGroundSampleDepth = 100.0f;
// Fade of the filtered colour per virtual millisecond.
constexpr F32 kGroundFadePerMs = 0.01f * 0.2f;
const ColorF kNoGroundLight(0.5f, 0.5f, 0.5f, 1.0f);

AbstractClassRep* gLightObjectClass = nullptr;

F32 stepTowards(F32 from, F32 to, F32 step)
{
   const F32 moved = to > from ? std::min(to, from + step) : std::max(to, from - step);
   return std::clamp(moved, 0.0f, 1.0f);
}
} // namespace

void SceneObject::setLightObjectClass(AbstractClassRep* lightClass)
{
   gLightObjectClass = lightClass;
}

// --- ground light ----------------------------------------------------------------------------

// A ray from the world-box centre straight down; the hit object's light map
// gives the colour. False when nothing lit lies below.
bool SceneObject::takeGroundSample(ColorF* colour)
{
   const Point3F start = getBoxCenter();
   const Point3F end = start - Point3F(0.0f, 0.0f, kGroundSampleDepth);
   RayInfo hit;
   suspendCollision();
   const bool found = gClientContainer.castRay(start, end, kLitGroundMask, &hit);
   resumeCollision();
   return found && hit.object->sampleLightMap(hit, colour);
}

// The filtered colour moves its red, green and blue towards the sample by at
// most the fade of the time since the last step; alpha follows at once.
void SceneObject::filterGroundSample(ColorF* colour)
{
   GroundLightSample& g = mGroundLight;
   const U32 now = Platform::getVirtualTime();
   if (g.filteredValid)
   {
      const F32 step = F32(now - g.lastFilterTime) * kGroundFadePerMs;
      g.filtered.red = stepTowards(g.filtered.red, g.sampled.red, step);
      g.filtered.green = stepTowards(g.filtered.green, g.sampled.green, step);
      g.filtered.blue = stepTowards(g.filtered.blue, g.sampled.blue, step);
      g.filtered.alpha = g.sampled.alpha;
   }
   else
      g.filtered = g.sampled;
   g.lastFilterTime = now;
   g.filteredValid = true;
   *colour = g.filtered;
}

bool SceneObject::sampleGroundLight(ColorF* colour)
{
   GroundLightSample& g = mGroundLight;
   if (g.resampleRequested)
   {
      g.resampleRequested = false;
      g.sampleValid = false;
      ColorF sampled;
      if (takeGroundSample(&sampled))
      {
         g.sampled = sampled;
         g.sampleValid = true;
      }
   }
   if (g.sampleValid)
   {
      filterGroundSample(colour);
      return true;
   }
   // Grey counts as filtered, so that a later sample fades in from it; the
   // fade is timed from now.
   g.sampled = g.filtered = kNoGroundLight;
   g.filteredValid = true;
   g.lastFilterTime = Platform::getVirtualTime();
   *colour = g.filtered;
   return true;
}

// --- light groups ----------------------------------------------------------------------------

void SceneObject::setLightGroupName(const char* names)
{
   mLightGroupName = StringTable::insert(names ? names : "");
}

void SceneObject::resolveLightGroups(NetConnection* connection)
{
   mLightIds.clear();
   if (!mLightGroupName || !*mLightGroupName)
      return;
   const std::string names = mLightGroupName;
   size_t from = 0;
   for (size_t split; (split = names.find(';', from)) != std::string::npos; from = split + 1)
      addLightGroup(names.substr(from, split - from).c_str(), connection);
   addLightGroup(names.substr(from).c_str(), connection);
}

void SceneObject::addLightGroup(const char* name, NetConnection* connection)
{
   SimObject* found = *name ? Sim::findObject(name) : nullptr;
   if (!found || !connection)
      return;
   auto addLight = [&](SimObject* object)
   {
      auto* light = dynamic_cast<NetObject*>(object);
      if (!light || !gLightObjectClass || !light->getClassRep()->isClass(gLightObjectClass))
         return;
      const S32 index = connection->getGhostIndex(light);
      if (index >= 0)
         mLightIds.push_back(index);
   };
   if (auto* group = dynamic_cast<SimGroup*>(found))
      for (SimObject* member : *group)
         addLight(member);
   else
      addLight(found);
}

// --- the static shapes' lighting options -----------------------------------------------------

namespace
{
constexpr U32 kMaxSentLights = 7;
constexpr U32 kLightIndexBits = 12;
} // namespace

void SceneObject::addLightingFields()
{
   addGroup("Lighting");
   addField("receiveSunLight", TypeBool, Offset(mReceiveSunLight, SceneObject));
   addField("receiveLMLighting", TypeBool, Offset(mReceiveLMLighting, SceneObject));
   addField("useCustomAmbientLighting", TypeBool, Offset(mUseCustomAmbientLighting, SceneObject));
   addField("customAmbientLighting", TypeColorF, Offset(mCustomAmbientLighting, SceneObject));
   addField("lightGroupName", TypeString, Offset(mLightGroupName, SceneObject));
   endGroup("Lighting");
}

void SceneObject::packLightingOptions(NetConnection* connection, BitStream* stream)
{
   stream->writeFlag(mReceiveSunLight);
   stream->writeFlag(mAdaptiveSelfIllumination);
   stream->writeFlag(mUseCustomAmbientLighting);
   stream->writeFlag(mCustomAmbientSelfIllumination);
   stream->writeColorF(mCustomAmbientLighting);
   stream->writeFlag(mReceiveLMLighting);
   if (!isGhost())
      resolveLightGroups(connection);
   const U32 count = std::min<U32>(mLightIds.size(), kMaxSentLights);
   stream->writeInt(S32(count), 3);
   for (U32 i = 0; i < count; ++i)
      stream->writeInt(mLightIds[i], kLightIndexBits);
}

bool SceneObject::unpackLightingOptions(BitStream* stream)
{
   mReceiveSunLight = stream->readFlag();
   mAdaptiveSelfIllumination = stream->readFlag();
   mUseCustomAmbientLighting = stream->readFlag();
   mCustomAmbientSelfIllumination = stream->readFlag();
   stream->readColorF(&mCustomAmbientLighting);
   mReceiveLMLighting = stream->readFlag();
   const U32 count = U32(stream->readInt(3));
   mLightIds.clear();
   for (U32 i = 0; i < count; ++i)
      mLightIds.push_back(stream->readInt(kLightIndexBits));
   return !stream->hasError();
}
