/*
 * Scales and tints a light's colour and ambient by the datablock of a filter object picked by
 * zone, and sends those objects and their settings to clients. Ghosts join a shared set in onAdd
 * and leave it in onRemove; applyToLight searches that set through findFilter and passes the
 * match's datablock to applyFilter. A filter's zone is read from its scene zone references at each
 * search and never stored, so setTransform and unpackUpdate need no bookkeeping here. The pack and
 * unpack pairs must keep the same field order and sizes.
 */
#include "lighting/lxMissionLightingFilter.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "lighting/sceneLight.h"
#include "sceneGraph/sceneGraph.h"

#include <algorithm>

IMPLEMENT_CO_DATABLOCK_V1(lxMissionLightingFilterData);
IMPLEMENT_CO_NETOBJECT_V1(lxMissionLightingFilter);

namespace
{
// Null when the set does not exist or is of another type, so callers test the result before using
// it.
SimSet* filterSet()
{
   return dynamic_cast<SimSet*>(Sim::getStandardObject("lxMissionLightingFilterSet"));
}

// The id of the object's first current zone, -1 when it is in none.
S32 firstZoneOf(const SceneObject* object)
{
   const ZoneRef* ref = object->getZoneRefHead();
   return ref ? S32(ref->zone) : -1;
}

// Scales alpha along with the colour channels, unlike shiftBalance, which leaves alpha to the
// clamp.
void multiply(ColorF& c, const ColorF& by, F32 scale)
{
   c.red *= scale * by.red;
   c.green *= scale * by.green;
   c.blue *= scale * by.blue;
   c.alpha *= scale * by.alpha;
   c = LightColors::clampColor(c);
}

void shiftBalance(ColorF& c, F32 red, F32 green, F32 blue)
{
   c.red *= red;
   c.green *= green;
   c.blue *= blue;
   c = LightColors::clampColor(c);
}
} // namespace

// --- datablock ---------------------------------------------------------------------------------

void lxMissionLightingFilterData::registerFields()
{
   Parent::registerFields();
   typedef lxMissionLightingFilterData T;
   addField("CinematicFilter", TypeBool, Offset(cinematicFilter, T));
   addField("LightingIntensity", TypeF32, Offset(lightingIntensity, T));
   addField("LightingFilter", TypeColorF, Offset(lightingFilter, T));
   addField("CinematicFilterAmount", TypeF32, Offset(cinematicFilterAmount, T));
   addField("CinematicFilterReferenceIntensity", TypeF32,
            Offset(cinematicFilterReferenceIntensity, T));
   addField("CinematicFilterReferenceColor", TypeColorF, Offset(cinematicFilterReferenceColor, T));
}

void lxMissionLightingFilterData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The flag travels as a whole byte, which unpackData reads back into a U8 before turning it
   // into a bool.
   stream->write(U8(cinematicFilter ? 1 : 0));
   stream->write(lightingIntensity);
   stream->writeColorF(lightingFilter);
   stream->write(cinematicFilterAmount);
   stream->write(cinematicFilterReferenceIntensity);
   stream->writeColorF(cinematicFilterReferenceColor);
}

void lxMissionLightingFilterData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   U8 cinematic = 0;
   stream->read(&cinematic);
   cinematicFilter = cinematic != 0;
   stream->read(&lightingIntensity);
   stream->readColorF(&lightingFilter);
   stream->read(&cinematicFilterAmount);
   stream->read(&cinematicFilterReferenceIntensity);
   stream->readColorF(&cinematicFilterReferenceColor);
}

// --- the filter object -------------------------------------------------------------------------

lxMissionLightingFilter::lxMissionLightingFilter()
{
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType;
   // ScopeAlways ghosts the filter to clients wherever they are, so lights in distant zones find
   // it too.
   mNetFlags |= Ghostable | ScopeAlways;
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
}

bool lxMissionLightingFilter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   // The world box follows from mObjBox, so it is refreshed before addToScene places the object.
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   // Server objects stay out of the set, so findFilter sees ghosts only, even when server and
   // client share a process.
   if (isGhost())
      if (SimSet* set = filterSet())
         set->addObject(this);
   addToScene();
   return true;
}

void lxMissionLightingFilter::onRemove()
{
   if (isGhost())
      if (SimSet* set = filterSet())
         set->removeObject(this);
   removeFromScene();
   Parent::onRemove();
}

void lxMissionLightingFilter::afterFieldEdit()
{
   Parent::afterFieldEdit();
   // Sets all update bits, so an edit to any field is sent again.
   markDirty(0xFFFFFFFF);
}

bool lxMissionLightingFilter::assignDataBlock(GameBaseData* dataBlock)
{
   // A null datablock fails this cast as well, so null and a wrong type both clear the current
   // datablock and report failure.
   if (!dynamic_cast<lxMissionLightingFilterData*>(dataBlock))
   {
      Parent::assignDataBlock(nullptr);
      return false;
   }
   if (!Parent::assignDataBlock(dataBlock))
      return false;
   return notifyNewDataBlock();
}

void lxMissionLightingFilter::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   setRenderTransform(transform);
   markDirty(TransformMask);
}

U32 lxMissionLightingFilter::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // Written whatever the mask holds, so unpackUpdate reads a matrix every time without a flag.
   stream->writeMatrixF(mObjToWorld);
   return remaining;
}

void lxMissionLightingFilter::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   stream->readMatrixF(&transform);
   // After a failed read the matrix may be garbage; the object keeps its previous transform.
   if (stream->hasError())
      return;
   // Names the base version to bypass this class's setTransform, which would mark the object
   // dirty.
   SceneObject::setTransform(transform);
   setRenderTransform(transform);
}

// --- filtering ---------------------------------------------------------------------------------

lxMissionLightingFilter* lxMissionLightingFilter::findFilter(S32 zone)
{
   SimSet* set = filterSet();
   if (!set)
      return nullptr;
   lxMissionLightingFilter* outdoor = nullptr;
   for (U32 i = 0; i < set->size(); ++i)
   {
      auto* filter = dynamic_cast<lxMissionLightingFilter*>(set->at(i));
      if (!filter)
         continue;
      const S32 filterZone = firstZoneOf(filter);
      // An exact match ends the search, so the first one in set order wins, while the outdoor
      // fallback is overwritten by later ones. With filters in zones 0, 3, 0, a query for zone 0
      // gives the first and one for zone 5 the third.
      if (filterZone == zone)
         return filter;
      if (filterZone == 0)
         outdoor = filter;
   }
   return outdoor;
}

void lxMissionLightingFilter::applyToLight(ColorF& colour, ColorF& ambient, S32 zone)
{
   const lxMissionLightingFilter* filter = findFilter(zone);
   if (const lxMissionLightingFilterData* data = filter ? filter->getFilterData() : nullptr)
      applyFilter(*data, colour, ambient);
}

void lxMissionLightingFilter::applyFilter(const lxMissionLightingFilterData& data, ColorF& colour,
                                          ColorF& ambient)
{
   const F32 intensity = data.lightingIntensity;
   multiply(colour, data.lightingFilter, intensity);
   multiply(ambient, data.lightingFilter, intensity);
   if (!data.cinematicFilter)
      return;
   const ColorF& reference = data.cinematicFilterReferenceColor;
   // The reference is scaled by the same intensity as the colours, so raising the intensity does
   // not by itself read as brighter than the reference, clamping aside. The sums use the already
   // filtered values.
   F32 d = (colour.red + colour.green + colour.blue + ambient.red + ambient.green + ambient.blue) -
           data.cinematicFilterReferenceIntensity * intensity *
               (reference.red + reference.green + reference.blue);
   // Excess brightness counts a quarter as much as missing brightness, so the cool shift is
   // gentler than the warm one.
   if (d > 0.0f)
      d *= 0.25f;
   d *= data.cinematicFilterAmount * 0.1f;
   const F32 red = 1.0f - d;
   const F32 blue = 1.0f + d;
   // Green drops by half the size of d for either sign. With default settings, channels summing to
   // 2.1 against a reference of 3 give d = -0.9, then -0.09: red 1.09, blue 0.91, green 0.955.
   const F32 green = 1.0f - (1.0f - std::min(blue, red)) * 0.5f;
   shiftBalance(colour, red, green, blue);
   shiftBalance(ambient, red, green, blue);
}
