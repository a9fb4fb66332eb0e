// The first-generation chunk terrain object: life cycle, ghosting,
// collision, the per-frame LOD update and drawing, and its script face.
#include "atlas/old/atlasInstance.h"

#include "atlas/old/atlasResource.h"
#include "atlas/old/atlasResourceInfo.h"
#include "atlas/old/atlasTQTFile.h"
#include "atlas/runtime/atlasInstance2.h"
#include "collision/abstractPolyList.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "lighting/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/net/netConnection.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_CO_NETOBJECT_V1(AtlasInstance);

// Script switches, bound to console variables by consoleInit. They are static, so one setting acts
// on all terrain objects at once.
bool AtlasInstance::smShowChunkBounds = false;
bool AtlasInstance::smRenderWireframe = false;
bool AtlasInstance::smLockCamera = false;
bool AtlasInstance::smCollideChunkBoxes = false;
bool AtlasInstance::smCollideGeomBoxes = false;
bool AtlasInstance::smSynchronousLoad = false;

namespace
{
constexpr const char* DefaultChunkFile = "demo/data/terrains/large.chu";
constexpr const char* DefaultTQTFile = "demo/data/terrains/generated2.tqt";
constexpr const char* DefaultMaterial = "AtlasMaterial";

// floor(log2 r) for r >= 1, from the float's exponent.
S32 log2Floor(F32 r)
{
   int exponent = 0;
   // frexp returns a mantissa from 0.5 up to but not including 1, so its exponent is one above the
   // floor: 5 is 0.625 * 2^3 and gives 2, while 1 is 0.5 * 2^1 and gives 0.
   std::frexp(r, &exponent);
   return exponent - 1;
}
} // namespace

void AtlasInstance::registerFields()
{
   Parent::registerFields();
   addField("hidden", TypeBool, Offset(mHidden, AtlasInstance), "Is the terrain hidden?");
   addField("chunkFile", TypeFilename, Offset(mChunkFile, AtlasInstance),
            "Path to the file we will be loading geometry data from.");
   addField("tqtFile", TypeFilename, Offset(mTQTFile, AtlasInstance),
            "Path to the file we will be loading texture data from.");
   addField("materialName", TypeString, Offset(mMaterialName, AtlasInstance),
            "Name of our Material. Must be specialized for terrain usage.");
   consoleInit();
}

void AtlasInstance::consoleInit()
{
   Con::addVariable("AtlasInstance::showChunkBounds", &smShowChunkBounds);
   Con::addVariable("AtlasInstance::renderWireframe", &smRenderWireframe);
   Con::addVariable("AtlasInstance::lockCamera", &smLockCamera);
   Con::addVariable("AtlasInstance::collideChunkBoxes", &smCollideChunkBoxes);
   Con::addVariable("AtlasInstance::collideGeomBoxes", &smCollideGeomBoxes);
   Con::addVariable("AtlasInstance::synchronousLoad", &smSynchronousLoad);
}

AtlasInstance::AtlasInstance()
{
   mTypeMask |= TypeMask;
   mNetFlags |= Ghostable | ScopeAlways;
   mChunkFile = StringTable::insert(DefaultChunkFile);
   mTQTFile = StringTable::insert(DefaultTQTFile);
   mMaterialName = StringTable::insert(DefaultMaterial);
}

AtlasInstance::~AtlasInstance() = default;

// --- context ----------------------------------------------------------------------------------

void AtlasInstance::setContext()
{
   // Calls into the shared chunks learn from these globals which object they work for;
   // AtlasGeomTracer::castLeafRay, for one, reads the current instance for its hit. clearContext
   // sets null instead of restoring an earlier value, so the pairs must not be nested: an inner
   // clear would leave the outer caller without a context.
   setCurrentAtlasInstance(this);
   setCurrentAtlasResource(mResource);
}

void AtlasInstance::clearContext()
{
   setCurrentAtlasInstance(nullptr);
   setCurrentAtlasResource(nullptr);
}

// --- life cycle -------------------------------------------------------------------------------

bool AtlasInstance::onAdd()
{
   // Only a ghost draws and needs a material. It is looked up before the chunk file is opened, so
   // a missing material never adds an instance to the resource.
   if (!Parent::onAdd() || (isGhost() && !createMaterial()))
      return false;
   AtlasResource* resource = openResource();
   if (!resource)
      return false;
   // This has to come before setContext, which publishes mResource, and before resetWorldBox,
   // which needs the object box taken from the root chunk.
   attachResource(resource);
   setContext();
   resource->startLoader();
   clearContext();
   // A ghost starts from the root chunk and refines as the viewpoint asks for it. The host asks
   // for the leaf geometry at once, because rays are tested against resident leaf chunks and pass
   // through a leaf that is not loaded.
   if (isGhost())
      warmUpRoot(1.0f);
   else
      resource->preloadLeafGeometry(this);
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   addToScene();
   return true;
}

bool AtlasInstance::createMaterial()
{
   mMaterial = std::make_unique<MatInstance>(mMaterialName);
   // The MatInstance is created even for an unknown name; only its missing material shows that the
   // lookup failed.
   if (mMaterial->getMaterial())
      return true;
   Con::errorf("AtlasInstance::onAdd - failed to locate material '%s'!", mMaterialName);
   mMaterial.reset();
   return false;
}

// On success the resource counts this object as an instance, and onRemove gives that count back. A
// failure after addInstance must undo both the count and the handle here, because mResource is not
// yet set and onRemove would skip the count.
AtlasResource* AtlasInstance::openResource()
{
   // The names come from the mission or from the host: only relative names
   // of the two kinds, without "..", are opened.
   const bool tiles = isGhost() && mTQTFile && *mTQTFile;
   // Holds the first name that fails, the chunk file before the tile file. The tile name is
   // checked only on a ghost and only when it is not empty, as terrain without tiles is allowed. A
   // null chunk name that fails would leave refused null too, hence the second test below.
   const char* refused = !AtlasInstance2::isSafeFileName(mChunkFile, ".chu")          ? mChunkFile
                         : tiles && !AtlasInstance2::isSafeFileName(mTQTFile, ".tqt") ? mTQTFile
                                                                                      : nullptr;
   if (refused || !mChunkFile)
   {
      Con::errorf("AtlasInstance::onAdd - refused the terrain file name '%s'.", refused ? refused : "");
      return nullptr;
   }
   mHandle = ResourceManager ? ResourceManager->load(mChunkFile) : nullptr;
   AtlasResource* resource = mHandle.getObject();
   if (!resource)
   {
      Con::errorf("AtlasInstance::onAdd - couldn't load chunk file '%s'!", mChunkFile);
      mHandle = Resource<AtlasResource>();
      return nullptr;
   }
   resource->addInstance();
   // A host keeps no tiles.
   if (!resource->initialize(mChunkFile, isGhost() ? mTQTFile : nullptr))
   {
      Con::errorf("AtlasInstance::onAdd - mAtlasResource->initialize('%s', '%s') failed!",
                  mChunkFile, mTQTFile);
      resource->removeInstance();
      mHandle = Resource<AtlasResource>();
      return nullptr;
   }
   return resource;
}

void AtlasInstance::attachResource(AtlasResource* resource)
{
   mResource = resource;
   const U32 count = resource->mChunkCount;
   // Entry i of this object stands for entry i of the resource, with the root at 0. The array gets
   // its full size before the loop, so the address handed to init stays valid while the entries
   // are set up.
   mEntries.assign(count, AtlasInstanceEntry());
   AtlasResourceEntry* first = resource->getEntryAt(0);
   for (U32 i = 0; i < count; ++i)
      mEntries[i].init(resource->getEntryAt(i), mEntries.data(), first);
   mObjBox = first->mBox;
}

void AtlasInstance::warmUpRoot(F32 priority)
{
   if (mEntries.empty())
      return;
   setContext();
   mEntries[0].warmUp(priority);
   clearContext();
}

void AtlasInstance::releaseChunks()
{
   if (mEntries.empty())
      return;
   // The entries are reached from the root, so releasing its two subtrees covers the whole object.
   // The context must be set, as for the other calls into the entries.
   setContext();
   mEntries[0].releaseTextureSubtree();
   mEntries[0].releaseGeometrySubtree();
   clearContext();
}

void AtlasInstance::onRemove()
{
   // The order matters: leave the scene first, release the chunks while the entries and mResource
   // still exist, then give back the instance count, and only then drop the handle that holds the
   // resource. mResource is null when onAdd failed, and then there is nothing to release.
   removeFromScene();
   if (mResource)
   {
      // Give back what this object holds, so that the shared chunks it
      // alone used can go.
      releaseChunks();
      mResource->removeInstance();
   }
   mEntries.clear();
   mResource = nullptr;
   mHandle = Resource<AtlasResource>();
   mMaterial.reset();
   Parent::onRemove();
}

void AtlasInstance::purge()
{
   if (!mResource)
      return;
   // The resource is shared by the objects that use the same chunk file, so this reaches beyond
   // the one object it is called on.
   mResource->purge();
}

// --- ghosting ---------------------------------------------------------------------------------

U32 AtlasInstance::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   // The whole state is written on each update, whatever the mask says. unpackUpdate must read the
   // same fields in the same order, and null names travel as empty strings.
   stream->writeMatrixF(mObjToWorld);
   stream->writeString(mChunkFile ? mChunkFile : "");
   stream->writeString(mTQTFile ? mTQTFile : "");
   stream->writeString(mMaterialName ? mMaterialName : "");
   stream->writeFlag(mHidden);
   return result;
}

void AtlasInstance::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   const bool matrixRead = stream->readMatrixF(&transform);
   StringTableEntry chunk = stream->readInternedString();
   StringTableEntry tqt = stream->readInternedString();
   StringTableEntry material = stream->readInternedString();
   const bool hidden = stream->readFlag();
   // Everything is read into locals first, so a damaged packet leaves the transform, names and
   // hidden flag of this class unchanged.
   if (stream->hasError() || !matrixRead)
   {
      NetConnection::setPacketError("Invalid packet AtlasInstance::unpackUpdate()");
      return;
   }
   setTransform(transform);
   setRenderTransform(transform);
   // The names are only stored here; they take effect when onAdd calls openResource.
   mChunkFile = chunk;
   mTQTFile = tqt;
   mMaterialName = material;
   mHidden = hidden;
}

// --- collision --------------------------------------------------------------------------------

bool AtlasInstance::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   if (!mResource)
      return false;
   setContext();
   const bool hit = mResource->castRay(start, end, info);
   clearContext();
   // The box tests of the tracers leave info->object null, so the object is filled in here for
   // every kind of hit.
   if (hit)
      info->object = this;
   return hit;
}

bool AtlasInstance::buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF&)
{
   if (!mResource)
      return false;
   // The sphere argument is ignored; the box alone selects the triangles.
   setContext();
   const bool found = mResource->buildPolyList(this, list, box);
   clearContext();
   return found;
}

void AtlasInstance::collectConvexes(const Box3F& box, Convex* convex)
{
   if (!mResource)
      return;
   setContext();
   mResource->buildConvex(this, box, convex);
   clearContext();
}

// --- level of detail --------------------------------------------------------------------------

S32 AtlasInstance::getTileDepth() const
{
   const AtlasTQTFile* tiles = mResource ? mResource->getTileFile() : nullptr;
   // Zero stands for having no tile file, which includes the time before a resource is attached.
   return tiles ? S32(tiles->getTreeDepth()) : 0;
}

U16 AtlasInstance::computeLod(const Box3F& box) const
{
   const F32 distance = mCuller.getBoxDist(box.minExtents, box.maxExtents);
   const F32 r = std::max(distance / mLodDistance, 1.0f);
   // The value drops by 256 for each doubling of the distance beyond mLodDistance. With a tree
   // depth of 5, a box within that distance gets 5 * 256 - 1 = 1279, and one four times as far
   // gets 3 * 256 - 1 = 767. From 32 times on the result is -1 or less and is clamped to 0.
   const S32 lod = (mResource->mTreeDepth - log2Floor(r)) * 256 - 1;
   return U16(std::clamp(lod, 0, 0xFFFF));
}

S32 AtlasInstance::computeTextureLevel(const Box3F& box) const
{
   const F32 r = mCuller.getBoxDist(box.minExtents, box.maxExtents) / mTextureDistance;
   // Written as a negation so that a ratio that is not a number also takes the finest level, and
   // log2Floor gets only values from 1 up.
   if (!(r >= 1.0f))
      return mResource->mTreeDepth - 1;
   // A whole tree level, not the 256-step scale of computeLod, and not clamped: with a depth of 5,
   // a ratio of 4 gives level 2 but a ratio of 32 gives -1.
   return mResource->mTreeDepth - 1 - log2Floor(r);
}

void AtlasInstance::updateLod(SceneState* state, const MatrixF& objectTransform)
{
   // A locked camera keeps the last culler. The box distances behind both level computations come
   // from it, so the chosen detail stays put while the viewer moves on.
   if (!smLockCamera)
      mCuller.init(state);
   MatrixF toObject = objectTransform;
   toObject.inverse();
   Point3F viewpoint = state->getCameraPosition();
   toObject.mulPointInPlace(viewpoint);
   // A reflection pass takes over the viewpoint but leaves the entries at the levels chosen by the
   // last normal update.
   if (gClientSceneGraph && gClientSceneGraph->isReflectPass())
   {
      mViewpoint = viewpoint;
      return;
   }
   updateLodFrom(viewpoint);
}

void AtlasInstance::updateLodFrom(const Point3F& viewpoint)
{
   if (mEntries.empty())
      return;
   setContext();
   mViewpoint = viewpoint;
   // Both distances must be set before the entries update, since computeLod and
   // computeTextureLevel divide by them. The entries are cleared first, and textures follow once
   // the geometry levels are settled.
   mLodDistance = LodDistance;
   mTextureDistance = TextureDistance;
   mEntries[0].clear();
   mEntries[0].update();
   mEntries[0].updateTexture();
   clearContext();
}

// --- drawing ----------------------------------------------------------------------------------

bool AtlasInstance::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (!isGhost() || !state || mEntries.empty())
      return false;
   // Queues the object at most once for the same state and key. The pair is remembered before the
   // visibility test, so a culled object is not tested again for it either.
   if (mLastPreparedState == state && mLastPreparedKey == stateKey)
      return false;
   mLastPreparedState = state;
   mLastPreparedKey = stateKey;
   // A forced terrain skips both the hidden flag and the visibility test here, but renderObject
   // checks mHidden again before drawing.
   if (!state->isTerrainForced() && (mHidden || !state->isObjectVisible(this)))
      return false;
   gRenderInstManager.addObjectInst(this, state, RenderInst::Object);
   return false;
}

void AtlasInstance::fillSceneData(SceneState* state, SceneRenderData& data) const
{
   data = SceneRenderData();
   data.camPos = state->getCameraPosition();
   data.objTrans = getRenderTransform();
   data.useLightDir = true;
   if (SceneGraph* graph = gClientSceneGraph)
   {
      data.fogTex = graph->getFogTexture();
      data.fogData[0] = graph->getFogHeightOffset();
      data.fogData[1] = graph->getInvFogHeightRange();
      const F32 visible = graph->getVisibleDistance() * SceneGraph::visibleDistanceMod();
      // The inverse distance falls back to 0 when nothing is visible, which avoids a division by
      // zero.
      data.fogData[2] = visible > 0.0f ? 1.0f / visible : 0.0f;
      data.useFog = true;
      if (LightManager* lights = graph->getLightManager())
      {
         const SceneLight* sun = lights->getGlobalLight(0);
         data.light.direction = sun->direction;
         data.light.color = sun->color;
         data.light.ambient = sun->ambient;
      }
   }
   // The directional light gets a far position against its direction: straight down, (0, 0, -1),
   // gives (0, 0, 10000). This comes last so that it uses the sun's direction when there is a
   // light manager.
   data.light.position = data.light.direction * -10000.0f;
}

void AtlasInstance::setUpDevice()
{
   GFXDevice* device = GFXDevice::getActive();
   device->disableShaders();
   // The preference can be set to any number by script, so it is clamped to the valid filter
   // values before it reaches the sampler states.
   const U32 filter =
       U32(std::clamp(Con::getIntVariable("$pref::TextureManager::textureFiltering", 0), 0,
                      S32(GFXTextureFilter_COUNT) - 1));
   for (U32 stage = 0; stage < 2; ++stage)
   {
      device->setTextureStageState(stage, GFXTSSColorOp, GFXTOPModulate);
      for (U32 state : {GFXSAMPMagFilter, GFXSAMPMinFilter, GFXSAMPMipFilter})
         device->setSamplerStateCached(stage, state, filter);
      device->setSamplerStateCached(stage, GFXSAMPAddressU, GFXAddressClamp);
      device->setSamplerStateCached(stage, GFXSAMPAddressV, GFXAddressClamp);
   }
   // Only stages 0 and 1 take part; disabling stage 2 ends the chain there. Stage 1 carries the
   // fog texture, or none without a scene graph.
   device->setTextureStageState(2, GFXTSSColorOp, GFXTOPDisable);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setTexture(1, gClientSceneGraph ? gClientSceneGraph->getFogTexture() : nullptr);
   if (smRenderWireframe)
      device->setRenderState(GFXRSFillMode, 2);
   device->setRenderState(GFXRSCullMode, GFXCullCCW);
}

void AtlasInstance::renderObject(SceneState* state, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (mHidden || !device || !state || !mResource || mEntries.empty())
      return;
   // The state changes from here on, those of setUpDevice included, are undone by popStateLog at
   // the end, so no early return may be added in between.
   device->pushStateLog();
   setUpDevice();
   SceneRenderData sceneData;
   fillSceneData(state, sceneData);

   device->pushWorldMatrix();
   device->multWorldMatrix(getRenderTransform());
   MatrixF projection;
   // The object's transform is already multiplied into the world matrix, so the four constants
   // take object space straight to clip space. Moving this above multWorldMatrix would lose the
   // object's placement.
   projection.mul(device->getProjectionMatrix(), device->getWorldMatrix());
   projection.transpose();
   device->setVertexShaderConstF(0, projection.m, 4);

   // The loader is serviced first, then the levels are chosen, then the chunks are drawn from that
   // choice.
   mResource->serviceLoader(++mFrameCount);
   updateLod(state, getRenderTransform());
   renderChunks(sceneData, mMaterial.get());

   if (smRenderWireframe)
      device->setRenderState(GFXRSFillMode, 3);
   device->popWorldMatrix();
   device->popStateLog();
}

void AtlasInstance::renderChunks(const SceneRenderData& sceneData, MatInstance* material)
{
   if (mEntries.empty())
      return;
   // The scene data and material are parked in members for the entries to use while they draw. The
   // material pointer is only borrowed and is cleared again afterwards.
   mDrawSceneData = sceneData;
   mDrawMaterial = material;
   // The counters restart with each drawing, so getDrawnChunks reports the latest one and not a
   // running sum.
   mDrawnChunks = mDrawnTextured = 0;
   mTileBound = false;
   setContext();
   mEntries[0].render(RenderPlaneMask);
   clearContext();
   mDrawMaterial = nullptr;
}

// --- script -----------------------------------------------------------------------------------

ConsoleMethod(AtlasInstance, purge, void, 2, 2, "")
{
   object->purge();
}

// Diagnostics: "drawn textured", the chunks the last frame drew and how many
// of them with a tile.
ConsoleMethod(AtlasInstance, getDrawnChunks, const char*, 2, 2, "")
{
   char* out = Con::getReturnBuffer(32);
   // Two 32-bit numbers of up to 10 digits, a space and the terminator need 22 bytes, so 32 is
   // enough.
   std::snprintf(out, 32, "%u %u", object->getDrawnChunks(), object->getDrawnTextured());
   return out;
}
