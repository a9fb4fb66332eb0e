// The streamed terrain object: life cycle, ghosting, collision, drawing and
// its script methods.
#include "atlas/runtime/atlasInstance2.h"

#include "atlas/resource/atlasConfigChunk.h"
#include "atlas/runtime/atlasClipMap.h"
#include "atlas/runtime/atlasClipMapBlenderCache.h"
#include "atlas/runtime/atlasClipMapUniqueCache.h"
#include "collision/abstractPolyList.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformString.h"
#include "platform/platformThread.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

IMPLEMENT_CO_NETOBJECT_V1(AtlasInstance2);

// Limit, in milliseconds, on the retry loop in fillClipMap; reaching it leaves the terrain without
// a clip map but does not make onAdd fail.
U32 AtlasInstance2::smClipMapFillTimeoutMs = 30000;
// 3 makes castRay test only the object's box, and 2 makes the geometry TOC's castRay count leaf
// boxes as hits as well. Other values trace the chunks alone.
S32 AtlasInstance2::smRayCollisionDebugLevel = 0;
// 0 draws no boxes; 1 to 4 pick a colouring in AtlasInstanceGeomTOC::renderBounds, which logs an
// error for other values.
S32 AtlasInstance2::smRenderChunkBoundsDebugLevel = 0;
bool AtlasInstance2::smLockFrustrum = false;
bool AtlasInstance2::smRenderWireframe = false;
bool AtlasInstance2::smRenderDebugTextures = false;

namespace
{
constexpr const char* DefaultDetailTex = "terrain_water_demo/data/terrains/details/detail1";
constexpr const char* DefaultAtlasFile = "terrain_water_demo/clean.atlas";
// The leading ";" makes an empty first entry, so isSafeFileName also accepts an image name without
// an extension.
constexpr const char* ImageExtensions = ";.png;.jpg;.jpeg;.dds";

// The nth TOC of a class in the file, or null.
template <typename T>
T* nthTOC(AtlasFile* file, S32 index)
{
   // The index counts only TOCs of class T. With a file holding geometry, texture, config,
   // texture, index 1 for the texture class passes the first texture (1 becomes 0) and returns the
   // second. A negative index, as atoi may give for a slot entry, finds nothing.
   if (index < 0)
      return nullptr;
   for (AtlasTOC* toc : file->getTOCs())
      if (T* typed = dynamic_cast<T*>(toc))
         if (index-- == 0)
            return typed;
   return nullptr;
}

const char* entryOf(AtlasConfigChunk* config, const char* name)
{
   const char* value = nullptr;
   return config->getEntry(name, value) ? value : nullptr;
}

// The clock that every terrain object's elapsed time is measured on.
U32 gLastRenderTime = 0;
// Kept apart from the time itself because 0 is a valid clock value; the first frame drawn then
// measures an elapsed time of 0.
bool gLastRenderTimeSet = false;
} // namespace

void AtlasInstance2::registerFields()
{
   Parent::registerFields();
   addField("detailTex", TypeFilename, Offset(mDetailTexName, AtlasInstance2));
   addField("atlasFile", TypeFilename, Offset(mAtlasFileName, AtlasInstance2));
   addField("lightMapSize", TypeS32, Offset(mLightMapSize, AtlasInstance2));
   // AtlasInstanceGeomTOC::castRay reads this variable back by its console name, so a rename here
   // has to be made there too, or level 2 stops working.
   Con::addVariable("AtlasInstance2::rayCollisionDebugLevel", &smRayCollisionDebugLevel);
   Con::addVariable("AtlasInstance2::renderChunkBoundsDebugLevel", &smRenderChunkBoundsDebugLevel);
   Con::addVariable("AtlasInstance2::lockFrustrum", &smLockFrustrum);
   Con::addVariable("AtlasInstance2::renderWireframe", &smRenderWireframe);
   Con::addVariable("AtlasInstance2::renderDebugTextures", &smRenderDebugTextures);
}

AtlasInstance2::AtlasInstance2()
{
   mTypeMask |= TypeMask;
   mNetFlags |= Ghostable | ScopeAlways;
   mDetailTexName = StringTable::insert(DefaultDetailTex);
   mAtlasFileName = StringTable::insert(DefaultAtlasFile);
}

AtlasInstance2::~AtlasInstance2() = default;

bool AtlasInstance2::isSafeFileName(const char* name, const char* extensions)
{
   // A colon is refused anywhere in the name, not just after a drive letter, and a null or empty
   // name is refused before any character is looked at.
   if (!name || !*name || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':'))
      return false;
   // No ".." component, with either separator.
   for (const char* p = name; *p;)
   {
      // Walks the name one component at a time. "a/../b" is refused at its second component, while
      // "a..b" passes because that component is four characters long.
      const char* end = p + std::strcspn(p, "/\\");
      if (end - p == 2 && p[0] == '.' && p[1] == '.')
         return false;
      p = *end ? end + 1 : end;
   }
   const char* slash = std::max(std::strrchr(name, '/'), std::strrchr(name, '\\'));
   const char* base = slash ? slash + 1 : name;
   // The dot is looked for in the last component only, so a dot in a directory name does not count
   // as an extension.
   const char* dot = std::strrchr(base, '.');
   for (const char* e = extensions;;)
   {
      const size_t length = std::strcspn(e, ";");
      // The whole text from the last dot must equal the entry, ignoring case: "clean.ATLAS"
      // matches ".atlas", but "clean.atlas.bak" is compared as ".bak" and does not. An empty entry
      // matches only a name that has no dot.
      if (length == 0 ? !dot : (dot && std::strlen(dot) == length && strncasecmp(dot, e, length) == 0))
         return true;
      // The list ends at its terminating zero; stepping past it would read beyond the string.
      if (!e[length])
         return false;
      e += length + 1;
   }
}

S32 AtlasInstance2::sanitizeLightMapSize(S32 size)
{
   // The range test comes first, so a negative size never reaches the unsigned cast. 512 is kept;
   // 1000 is in range but not a power of two and becomes 1024.
   if (size >= 16 && size <= 4096 && std::has_single_bit(U32(size)))
      return size;
   return DefaultLightMapSize;
}

// --- life cycle -------------------------------------------------------------------------------

bool AtlasInstance2::onAdd()
{
   if (!Parent::onAdd())
      return false;

   // Stays empty when the name is refused, so a bad name and a file that cannot be opened end in
   // the same error below.
   Resource<AtlasFile> file;
   if (isSafeFileName(mAtlasFileName, ".atlas"))
      file = AtlasFile::load(mAtlasFileName);
   mFile = file;
   if (!mFile.getObject())
   {
      Con::errorf("AtlasInstance::onAdd - cannot open atlas file.");
      return false;
   }
   AtlasFile* atlas = mFile.getObject();
   atlas->startLoaderThreads();

   AtlasResourceGeomTOC* geometry = nthTOC<AtlasResourceGeomTOC>(atlas, 0);
   // A depth below 1 means there is no root stub, which the object box, the level of detail walk
   // and the leaf level (depth - 1) all rely on.
   if (!geometry || geometry->mTreeDepth < 1)
   {
      Con::errorf("AtlasInstance2::onAdd - no geometry TOC present.");
      mFile = Resource<AtlasFile>();
      return false;
   }
   mGeomTOC = std::make_unique<AtlasInstanceGeomTOC>();
   mGeomTOC->initialize(geometry);

   const S32 lightMapSize = sanitizeLightMapSize(mLightMapSize);
   if (lightMapSize != mLightMapSize)
      Con::warnf("AtlasInstance2::onAdd - light map size %d is not a power of two from 16 to 4096; "
                 "using %d.",
                 mLightMapSize, lightMapSize);
   // Stored back before the light map is created, so the blank texture and getLightMapSize agree
   // on the edge length.
   mLightMapSize = lightMapSize;

   // Only the client's ghost draws, so the host skips all texture work and keeps just the geometry
   // for collision.
   if (isGhost())
   {
      setUpTexturing();
      if (isSafeFileName(mDetailTexName, ImageExtensions))
         mDetailTex.setFromFile(mDetailTexName, &GFXDefaultStaticDiffuseProfile);
      mBatcher.setDetailTexture(mDetailTex);
      if (GFXDevice::getActive())
      {
         // A blank light map that the scene lighting fills.
         mLightMap.setBlank(U32(mLightMapSize), U32(mLightMapSize), GFXFormatR8G8B8X8,
                            &GFXDefaultStaticDiffuseProfile);
      }
   }

   // The root's bounds enclose the terrain and become the object box. They have to be in place
   // before resetWorldBox, and the leaves are loaded before addToScene so that scene queries do
   // not reach a terrain without them.
   mObjBox = geometry->getStub(0u)->mBounds;
   mGeomTOC->loadCollisionLeafChunks();

   setRenderTransform(mObjToWorld);
   resetWorldBox();
   addToScene();
   return true;
}

void AtlasInstance2::setUpTexturing()
{
   AtlasFile* atlas = mFile.getObject();
   AtlasResourceConfigTOC* configs = nthTOC<AtlasResourceConfigTOC>(atlas, 0);
   // A file without a configuration TOC gets no clip map, and no error is logged for it.
   if (!configs)
      return;
   const S32 clipMapSize = Con::getIntVariable("$Pref::Atlas::clipMapSize", 512);
   AtlasConfigChunk* schema = nullptr;
   if (!configs->getConfig("schema", schema) || !schema)
      Con::errorf("AtlasInstance2::onAdd - no texture schema present.");
   else if (const char* type = entryOf(schema, "type"); !type)
      Con::errorf("AtlasInstance2::onAdd - no texture schema type specified");
   else if (strcasecmp(type, "unique") == 0)
   {
      if (AtlasResourceTexTOC* tex = nthTOC<AtlasResourceTexTOC>(atlas, 0))
      {
         mClipMap = std::make_unique<AtlasClipMap>();
         // The size must be set before setTOC, which picks the first TOC level at least as wide as
         // the clip map.
         mClipMap->setSize(U32(clipMapSize));
         auto* cache = new AtlasClipMapImageCache_TextureTOC;
         cache->setTOC(tex, mClipMap.get());
         mClipMap->setCache(cache);
      }
      else
         Con::errorf("AtlasInstance2::onAdd - no texture TOC present, cannot initialize unique "
                     "texturing!");
   }
   else if (strcasecmp(type, "blender") == 0)
   {
      // Both slots are indices among the file's texture TOCs only, as nthTOC counts them, not
      // positions in its full TOC list.
      const char* opacitySlot = entryOf(schema, "opacityMapSlot");
      const char* shadowSlot = entryOf(schema, "shadowMapSlot");
      AtlasResourceTexTOC* opacity = nullptr;
      AtlasResourceTexTOC* shadow = nullptr;
      const char* virtualSize = nullptr;
      if (!opacitySlot || !shadowSlot)
         Con::errorf("AtlasInstance2::onAdd - unable to get opacity or shadow TOC slot information "
                     "from config block.");
      else if (!(opacity = nthTOC<AtlasResourceTexTOC>(atlas, std::atoi(opacitySlot))) ||
               !(shadow = nthTOC<AtlasResourceTexTOC>(atlas, std::atoi(shadowSlot))))
         Con::errorf("AtlasInstance2::onAdd - unable to grab opacity or shadow TOC.");
      else if (!(virtualSize = entryOf(schema, "virtualTexSize")) || std::atoi(virtualSize) <= 0)
         Con::errorf("AtlasInstance2::onAdd - no virtual texture Size specified in config block or "
                     "got zero size.");
      else
      {
         mClipMap = std::make_unique<AtlasClipMap>();
         mClipMap->setSize(U32(clipMapSize));
         // In the unique branch setTOC sets the source size; here it has to come from the schema
         // entry.
         mClipMap->setSourceSize(U32(std::atoi(virtualSize)));
         auto* cache = new AtlasClipMapImageCache_Blender;
         cache->setTOCs(opacity, shadow, mClipMap.get());
         mClipMap->setCache(cache);
         // A missing count is logged but keeps the clip map, which then has no source images.
         if (const char* count = entryOf(schema, "sourceImageCount"); !count)
            Con::errorf("AtlasInstance2::onAdd - no source image count specified.");
         else
            for (S32 i = 0; i < std::atoi(count) && i < 64; ++i)
            {
               char name[32];
               std::snprintf(name, sizeof(name), "sourceImage%d", i);
               const char* image = entryOf(schema, name);
               if (!image)
                  Con::errorf("AtlasInstance2::onAdd - no source image specified at index %d!", i);
               else if (isSafeFileName(image, ImageExtensions))
                  cache->addSourceImage(image);
               else
                  Con::errorf("AtlasInstance2::onAdd - source image %d is not a name below the "
                              "data root.",
                              i);
            }
      }
   }
   else
      Con::errorf("AtlasInstance2::onAdd - unknown texture schema type '%s'", type);

   // Every failed branch above arrives here with a null clip map and so logs this error as well.
   // The tests run in order, so filling starts only on an initialized clip stack. After the reset,
   // recenterClipMap and purgeClipmap return early and the object is still added to the scene.
   if (!mClipMap || !mClipMap->initClipStack() || !fillClipMap())
   {
      Con::errorf("AtlasInstance2::onAdd - failed to initialize clipmap!");
      mClipMap.reset();
   }
}

bool AtlasInstance2::fillClipMap()
{
   // The calling thread blocks here until the fill succeeds or time runs out. The unsigned
   // difference survives a wrap of the counter: a start of 0xFFFFFFF0 and a reading of 0x10 give
   // 32 ms.
   const U32 start = Platform::getRealMilliseconds();
   while (!mClipMap->fillWithTextureData())
   {
      // Tested only after a failed try, so a fill that succeeds late is still accepted.
      if (Platform::getRealMilliseconds() - start > smClipMapFillTimeoutMs)
         return false;
      mFile.getObject()->sync();
      Platform::sleep(10);
   }
   Con::printf("AtlasInstance2::onAdd - took %d ms to fill clipmap with texture data.",
               S32(Platform::getRealMilliseconds() - start));
   return true;
}

void AtlasInstance2::onRemove()
{
   // The leaves may stay resident for another terrain object over the same
   // file: this object's convexes must not stay on them, nor on the working
   // lists of the movers that stood on it.
   if (mGeomTOC)
      mGeomTOC->releaseConvexes(this);
   // Both tables work on resources that belong to the file, so they go before the file reference
   // is dropped; releaseConvexes needed the geometry table still alive.
   mGeomTOC.reset();
   mClipMap.reset();
   mFile = Resource<AtlasFile>();
   removeFromScene();
   Parent::onRemove();
}

void AtlasInstance2::afterFieldEdit()
{
   // Sets all bits so that ghosts are updated whichever field changed; packUpdate sends the full
   // set of values for any mask.
   markDirty(0xFFFFFFFF);
}

// --- ghosting ---------------------------------------------------------------------------------

U32 AtlasInstance2::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // The order and types written here must match the reads in unpackUpdate exactly. A null name is
   // sent as an empty string, which isSafeFileName refuses on the other side.
   Parent::packUpdate(connection, mask, stream);
   stream->writeString(mDetailTexName ? mDetailTexName : "");
   stream->writeString(mAtlasFileName ? mAtlasFileName : "");
   stream->write(mLightMapSize);
   stream->writeMatrixF(mObjToWorld);
   stream->writePoint3F(mObjScale);
   // Everything has been written, so no bit stays pending for a later packet.
   return 0;
}

void AtlasInstance2::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   StringTableEntry detail = stream->readInternedString(true);
   StringTableEntry atlas = stream->readInternedString(true);
   // The values are read into locals and reach the members only after the error test, so a
   // truncated packet leaves this class's fields as they were.
   S32 lightMapSize = 0;
   MatrixF transform;
   Point3F scale(1.0f, 1.0f, 1.0f);
   stream->read(&lightMapSize);
   const bool matrixRead = stream->readMatrixF(&transform);
   const bool scaleRead = stream->readPoint3F(&scale);
   if (stream->hasError() || !matrixRead || !scaleRead)
   {
      NetConnection::setPacketError("Invalid packet AtlasInstance2::unpackUpdate()");
      return;
   }
   // The names of the file this object opened stay: a later change is kept
   // for the record only.
   mDetailTexName = detail;
   mAtlasFileName = atlas;
   // Stored as received; onAdd is where the size is checked and corrected.
   mLightMapSize = lightMapSize;
   // The render transform is set along with the simulation one so that both agree at once. The
   // world box depends on transform and scale and is therefore rebuilt last.
   setTransform(transform);
   setRenderTransform(transform);
   setScale(scale);
   resetWorldBox();
}

// --- collision --------------------------------------------------------------------------------

bool AtlasInstance2::sampleLightMap(const RayInfo& hit, ColorF* colour)
{
   GBitmap* bitmap = mLightMap.getBitmap();
   // A zero width or height would make size - 1 wrap to a huge index in the lambda below.
   if (!bitmap || !colour || !bitmap->getWidth() || !bitmap->getHeight())
      return false;
   Point3F local;
   getRenderWorldTransform().mulPoint(hit.point, local);
   // Maps a distance to a texel index: 300 of an extent of 1200 is t = 0.25, or texel 256 of 1024.
   // At t = 1 the product is 1024, one past the end, so it is cut to 1023. A flat extent or a
   // result that is not finite gives texel 0.
   auto texel = [](F32 value, F32 extent, U32 size) {
      F32 t = extent > 0.0f ? value / extent : 0.0f;
      t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
      return std::min(U32(t * F32(size)), size - 1);
   };
   const Point3F extent = mObjBox.maxExtents - mObjBox.minExtents;
   ColorI c;
   if (!bitmap->getColor(texel(local.x, extent.x, bitmap->getWidth()),
                         texel(local.y, extent.y, bitmap->getHeight()), c))
      return false;
   *colour = ColorF(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f);
   return true;
}

bool AtlasInstance2::castRay(const Point3F& start, const Point3F& end, RayInfo* info)
{
   bool hit = false;
   // Level 3 needs no chunk at all, since the ray is tested against the object box. Otherwise the
   // geometry TOC fills info, and without one the ray misses.
   if (smRayCollisionDebugLevel == 3)
   {
      F32 t;
      Point3F normal;
      if ((hit = mObjBox.collideLine(start, end, t, normal)))
      {
         info->t = t;
         info->normal = normal;
      }
   }
   else if (mGeomTOC)
      hit = mGeomTOC->castRay(start, end, info);
   // The object is written only on a hit, because a caller may pass an info that already holds
   // something else.
   if (hit)
      info->object = this;
   return hit;
}

namespace
{
Box3F toObjectSpace(const Box3F& box, const MatrixF& worldToObject, const Point3F& scale)
{
   // Object space is scaled first and then transformed to reach the world, so going back applies
   // the matrix first and divides by the scale second.
   Box3F out = atlasTransformBox(box, worldToObject);
   for (U32 i = 0; i < 3; ++i)
      if (scale[i] != 0.0f)
      {
         // A negative scale swaps the ends: 2 to 6 at scale -2 gives -1 and -3, which are sorted
         // again to -3 and -1. An axis with zero scale is left undivided.
         F32 a = out.minExtents[i] / scale[i], b = out.maxExtents[i] / scale[i];
         out.minExtents[i] = std::min(a, b);
         out.maxExtents[i] = std::max(a, b);
      }
   return out;
}
} // namespace

bool AtlasInstance2::buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF&)
{
   if (!mGeomTOC)
      return false;
   // The list must know the object and its transform before the chunks add polygons, since those
   // are in object space.
   list->setObject(this);
   list->setTransform(&mObjToWorld, mObjScale);
   return mGeomTOC->buildCollisionInfo(toObjectSpace(box, mWorldToObj, mObjScale), nullptr, list, this);
}

void AtlasInstance2::collectConvexes(const Box3F& box, Convex* convex)
{
   if (mGeomTOC)
      mGeomTOC->buildCollisionInfo(toObjectSpace(box, mWorldToObj, mObjScale), convex, nullptr, this);
}

void AtlasInstance2::collectLeafChunks(Vector<AtlasResourceGeomStub*>& out) const
{
   if (!mGeomTOC)
      return;
   AtlasResourceGeomTOC* toc = mGeomTOC->getResourceTOC();
   // The leaf level is a square grid: a depth of 4 gives level 3, and 8 x 8 = 64 stubs.
   const S32 level = toc->mTreeDepth - 1;
   for (S32 x = 0; x < (1 << level); ++x)
      for (S32 y = 0; y < (1 << level); ++y)
         out.push_back(toc->getStub(level, x, y));
}

void AtlasInstance2::purgeClipmap(bool timed)
{
   if (!mClipMap)
      return;
   const U32 start = Platform::getRealMilliseconds();
   const U32 trials = timed ? 4 : 1;
   // Each trial is a single try whose result is ignored; unlike fillClipMap it does not wait for
   // texels that have not arrived.
   for (U32 i = 0; i < trials; ++i)
      mClipMap->fillWithTextureData();
   const S32 elapsed = S32(Platform::getRealMilliseconds() - start);
   if (timed)
      Con::printf("AtlasInstance2::purgeClipmap - took %d avg ms to refill clipmap (4 trials).",
                  elapsed / 4);
   else
      Con::printf("AtlasInstance2::purgeClipmap - took %d ms to refill clipmap.", elapsed);
}

// --- drawing ----------------------------------------------------------------------------------

bool AtlasInstance2::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   // The host's object never draws.
   if (!isGhost() || !state)
      return false;
   // A repeated call for the same state and key returns false, so the object is not queued twice
   // in the render manager.
   if (mLastPreparedState == state && mLastPreparedKey == stateKey)
      return false;
   mLastPreparedState = state;
   mLastPreparedKey = stateKey;
   const bool visible = state->isTerrainForced() || state->isObjectVisible(this);
   if (visible)
      gRenderInstManager.addObjectInst(this, state, RenderInst::Object);
   // Done whether or not the terrain is visible. The flag is cleared even when there is no light
   // map, so a mark made before one exists is dropped.
   if (mLightMapDirty)
   {
      if (mLightMap)
         mLightMap.refresh();
      mLightMapDirty = false;
   }
   return visible;
}

Point3F AtlasInstance2::objectSpaceCamera(SceneState* state) const
{
   // Same order as toObjectSpace: world matrix first, then the scale, skipping axes where it is
   // zero.
   Point3F camera = state->getCameraPosition();
   mWorldToObj.mulPointInPlace(camera);
   for (U32 i = 0; i < 3; ++i)
      if (mObjScale[i] != 0.0f)
         camera[i] /= mObjScale[i];
   return camera;
}

void AtlasInstance2::recenterClipMap(const Point3F& camera)
{
   if (!mClipMap || !mGeomTOC)
      return;
   // The rays start on or inside the box, however far away the camera is. With a box from z = 0 to
   // 100 and a camera at z = 500, the start is z = 100 and the downward ray ends at -100, so it
   // crosses the full height.
   const Point3F from = mObjBox.getClosestPoint(camera);
   const F32 reach = 2.0f * (mObjBox.maxExtents.z - mObjBox.minExtents.z);
   RayInfo info;
   Point2F st;
   // Upward is tried only when the downward ray misses, as when the camera is below the surface.
   // If both miss, the clip map keeps its centre.
   if (mGeomTOC->castRay(from, from - Point3F(0.0f, 0.0f, reach), &info, &st) ||
       mGeomTOC->castRay(from, from + Point3F(0.0f, 0.0f, reach), &info, &st))
      mClipMap->recenter(st.x, st.y);
}

void AtlasInstance2::renderObject(SceneState* state, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mGeomTOC || !state || !isGhost())
      return;
   device->pushStateLog();
   device->pushWorldMatrix();
   MatrixF scaled(getRenderTransform());
   scaled.scale(mObjScale);
   device->multWorldMatrix(scaled);

   MatrixF projection;
   // Taken after multWorldMatrix so that the product includes this object's transform and scale.
   // It fills registers 0 to 3; the object matrix below uses 12 to 15.
   projection.mul(device->getProjectionMatrix(), device->getWorldMatrix());
   projection.transpose();
   device->setVertexShaderConstF(0, projection.m, 4);
   const F32 boxSize[4] = {mObjBox.maxExtents.x - mObjBox.minExtents.x,
                           mObjBox.maxExtents.y - mObjBox.minExtents.y, 0.0f, 0.0f};
   device->setVertexShaderConstF(46, boxSize, 1);

   // Needed in every pass, reflections included: computeLod takes its distances from the culler,
   // and queueVisibleChunks takes the camera position.
   mGeomTOC->getCuller().init(state);
   const bool reflecting = gClientSceneGraph && gClientSceneGraph->isReflectPass();
   // A reflection pass draws with the split flags and clip map centre left by the last main pass,
   // so the mirrored camera does not disturb either.
   if (!reflecting)
   {
      recenterClipMap(objectSpaceCamera(state));
      mFile.getObject()->sync();
      const U32 now = Sim::getCurrentTime();
      if (!gLastRenderTimeSet)
      {
         gLastRenderTime = now;
         gLastRenderTimeSet = true;
      }
      // Old split flags must go before updateLod sets new ones. The clock is in milliseconds and
      // the argument in seconds: 33 ms becomes 0.033.
      mGeomTOC->clearSplitFlags(F32(now - gLastRenderTime) * 0.001f);
      gLastRenderTime = now;
      if (!smLockFrustrum)
         mGeomTOC->updateLod();
   }

   device->setupFixedFunction2D();
   device->disableShaders();
   if (smRenderChunkBoundsDebugLevel != 0)
      mGeomTOC->renderBounds(smRenderChunkBoundsDebugLevel);
   if (smRenderWireframe)
      device->setRenderState(GFXRSFillMode, 2);
   // Mirroring reverses the winding of the triangles, so the culled side is swapped with it.
   device->setRenderState(GFXRSCullMode, state->isMirrored() ? GFXCullCW : GFXCullCCW);

   MatrixF objectMatrix = scaled;
   objectMatrix.transpose();
   device->setVertexShaderConstF(12, objectMatrix.m, 4);
   // Inverting the scaled matrix removes the scale too, which puts the eye in the same space as
   // the chunk vertices.
   MatrixF inverse = scaled;
   inverse.inverse();
   Point3F eye = state->getCameraPosition();
   inverse.mulPointInPlace(eye);
   const F32 eyeConstant[4] = {eye.x, eye.y, eye.z, 1.0f};
   device->setVertexShaderConstF(20, eyeConstant, 1);

   // The batcher has to be used in this order: init for this view, queue the chunks, sort, then
   // render.
   mBatcher.init(mClipMap.get(), state, this);
   mGeomTOC->queueVisibleChunks(mBatcher);
   mBatcher.sort();
   mBatcher.render();

   if (smRenderWireframe)
      device->setRenderState(GFXRSFillMode, 3);
   // The pops mirror the pushes at the top in reverse order; a return added between them would
   // leave the device stacks unbalanced.
   device->popWorldMatrix();
   device->popStateLog();
}

// --- script -----------------------------------------------------------------------------------

ConsoleMethod(AtlasInstance2, purgeClipmap, void, 2, 2, "")
{
   object->purgeClipmap(false);
}

ConsoleMethod(AtlasInstance2, purgeClipmapTimed, void, 2, 2, "")
{
   object->purgeClipmap(true);
}
