// The mission lighting filter: a placed object that tints and scales every
// light of the zone it stands in. The sun (zone 0) and the light objects
// (their first zone) pass their colour and ambient through the filter of
// their zone before they register with the light manager. An optional
// cinematic mode shifts the balance toward cool when the lit result is
// brighter than a reference and toward warm when it is darker.
//
// Filters are looked up each time a light submits, so moving or deleting
// one takes effect on the next frame. On the client every filter is a
// member of "lxMissionLightingFilterSet". Main thread only.
#pragma once

#include "core/color.h"
#include "game/gameBase.h"

class lxMissionLightingFilterData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(lxMissionLightingFilterData);
   static void registerFields();

   // CinematicFilter (flag), LightingIntensity (F32), LightingFilter
   // (colour as four bytes), CinematicFilterAmount,
   // CinematicFilterReferenceIntensity (F32s), CinematicFilterReferenceColor.
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   bool cinematicFilter = false;
   F32 lightingIntensity = 1.0f;
   ColorF lightingFilter{1.0f, 1.0f, 1.0f, 1.0f};
   F32 cinematicFilterAmount = 1.0f;
   F32 cinematicFilterReferenceIntensity = 1.0f;
   ColorF cinematicFilterReferenceColor{1.0f, 1.0f, 1.0f, 1.0f};
};

class lxMissionLightingFilter : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(lxMissionLightingFilter);

   enum FilterMasks : U32
   {
      TransformMask = Parent::NextFreeMask,
      NextFreeMask = TransformMask << 1,
   };

   lxMissionLightingFilter();
   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void setTransform(const MatrixF& transform) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   lxMissionLightingFilterData* getFilterData() const
   {
      return dynamic_cast<lxMissionLightingFilterData*>(mDataBlock);
   }

   // Filters colour and ambient by the filter of zone (else the last
   // outdoor filter); unchanged when there is none.
   static void applyToLight(ColorF& colour, ColorF& ambient, S32 zone);
   // The filter applyToLight uses for zone, or null.
   static lxMissionLightingFilter* findFilter(S32 zone);
   // Filters by the given datablock's values.
   static void applyFilter(const lxMissionLightingFilterData& data, ColorF& colour,
                           ColorF& ambient);
};
