// Decals: short-lived textured quads laid flat on surfaces (footprints and
// other traces, the lighting projectors' marks). DecalData, a datablock,
// gives a decal its texture, size, lighting mode and lifetime; a decal fades
// out over the last quarter of its lifetime and is then dropped.
//
// DecalManager: the scene object that keeps and draws the decals. The game
// start-up creates one and adds it to the client container and the client
// scene graph (gDecalManager). Instances come from blocks of 256 kept on a
// free list; the live list is bounded by "$pref::Decal::maxNumDecals" (the
// decal closest to expiry makes room) and sorted by datablock after
// additions so that decals sharing a texture draw together. Decals age by
// the virtual time, only while "$pref::decalsOn" is set. A texture name
// from a datablock must lie below the mod paths. Main thread only.
#pragma once

#include "core/vector.h"
#include "game/gameBase.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "sim/sceneObject.h"

#include <memory>

class DecalData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   DecalData();
   ~DecalData() override;
   DECLARE_CONOBJECT(DecalData);
   static void registerFields();

   bool preload(bool server, char errorBuffer[256]) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   F32 sizeX = 1.0f;
   F32 sizeY = 1.0f;
   StringTableEntry textureName = nullptr;
   bool selfIlluminated = false;
   S32 lifeSpan;
   GFXTexHandle textureHandle;
};

struct DecalInstance
{
   DecalData* decalData = nullptr;
   // (+x, +y), (+x, -y), (-x, -y), (-x, +y) of the decal's own axes.
   Point3F point[4];
   const SimObject* owner = nullptr;
   U32 allocTime = 0;
   F32 fade = 1.0f;
   DecalInstance* next = nullptr;
};

class DecalManager : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 BlockSize = 256;
   static constexpr F32 DepthBias = -0.00002f;
   static constexpr F32 SlopeScaleDepthBias = -0.06f;

   DecalManager();
   ~DecalManager() override;
   DECLARE_CONOBJECT(DecalManager);
   static void registerFields();

   void addDecal(const Point3F& position, const Point3F& direction, const Point3F& normal,
                 const Point3F& scale, DecalData* data, const SimObject* owner = nullptr);
   void removeDecalsOf(const SimObject* owner);
   void dataDeleted(DecalData* data);
   // Frees the decal with the least life left; the last decal takes its place.
   void findSpace();

   bool prepareRender(SceneState* state, U32 key, U32 zone, bool modifyBase) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   const Vector<DecalInstance*>& getDecals() const { return mDecals; }
   U32 getBlockCount() const { return U32(mBlocks.size()); }

   static bool decalsOn();
   static S32 maxNumDecals();
   static S32 decalTimeout();

private:
   DecalInstance* allocInstance();
   void freeInstance(DecalInstance* instance);
   // Frees the decal at index, keeping the order of the others.
   void removeAt(U32 index);
   void ageDecals();
   void drawDecals();

   Vector<DecalInstance*> mDecals;
   std::vector<std::unique_ptr<DecalInstance[]>> mBlocks;
   DecalInstance* mFreeList = nullptr;
   bool mNeedsSort = false;
   SceneState* mLastRenderState = nullptr;
   U32 mLastRenderKey = U32(-1);
};

extern DecalManager* gDecalManager;
