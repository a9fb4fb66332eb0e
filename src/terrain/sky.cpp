// Sky: fields, life cycle, material list, fog, geometry, ghosting and the
// script methods. Drawing is in skyRender.cpp, the fog storms in
// skyStorms.cpp.
#include "terrain/sky.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/hostNamedPath.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "gfx/materials/materialList.h"
#include "math/mathTypes.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Turns the mission's sky settings into what the scene graph and the drawing need. The editable
// fields feed onAdd, which counts the fog volumes; a ghost then loads its textures and builds its
// geometry, while the server object publishes its wind and marks updates. updateGeometry derives
// the box, horizon height, fog line and cloud grids from one visible distance, and the band
// calculation reads those results, so it must run first. Fog settings reach the scene graph
// through applyFog, which has an effect only while the sky is in a scene.
IMPLEMENT_CO_NETOBJECT_V1(Sky);

Sky::WindHook Sky::smWindHook = nullptr;

namespace
{
// registerFields hands the addresses of these three to the console, so a script's change shows at
// the next read, with no setter in between.
bool gCloudsOn = true;
bool gSkyOn = true;
S32 gNumCloudLayers = 3;

// A colour component as the sky's byte: times 255, rounded up, kept in 0..255.
U8 ceilByte(F32 component)
{
   // The clamp comes before the cast because converting an out-of-range float to U8 is undefined.
   // 0.5 gives 127.5 and so 128 here, but 127 in truncByte.
   return U8(std::clamp(std::ceil(component * 255.0f), 0.0f, 255.0f));
}
U8 truncByte(F32 component)
{
   return U8(std::clamp(component * 255.0f, 0.0f, 255.0f));
}
} // namespace

bool Sky::cloudsOn()
{
   return gCloudsOn;
}
bool Sky::skyOn()
{
   return gSkyOn;
}
S32 Sky::numCloudLayersPref()
{
   return gNumCloudLayers;
}

void Sky::registerFields()
{
   Parent::registerFields();
   Con::addVariable("pref::CloudsOn", &gCloudsOn);
   Con::addVariable("pref::SkyOn", &gSkyOn);
   Con::addVariable("pref::NumCloudLayers", &gNumCloudLayers);

   addGroup("Media");
   addField("materialList", TypeFilename, Offset(mMaterialListName, Sky));
   endGroup("Media");
   addGroup("Clouds");
   addField("cloudHeightPer", TypeF32, Offset(mCloudHeightPer, Sky), MaxCloudLayers);
   addField("cloudSpeed1", TypeF32, Offset(mCloudSpeed[0], Sky));
   addField("cloudSpeed2", TypeF32, Offset(mCloudSpeed[1], Sky));
   addField("cloudSpeed3", TypeF32, Offset(mCloudSpeed[2], Sky));
   endGroup("Clouds");
   addGroup("Visibility");
   addField("visibleDistance", TypeF32, Offset(mVisibleDistance, Sky));
   endGroup("Visibility");
   addGroup("Fog");
   addField("fogDistance", TypeF32, Offset(mFogDistance, Sky));
   addField("fogColor", TypeColorF, Offset(mFogColor, Sky));
   addField("fogStorm1", TypeBool, Offset(mFogStormFlags[0], Sky));
   addField("fogStorm2", TypeBool, Offset(mFogStormFlags[1], Sky));
   addField("fogStorm3", TypeBool, Offset(mFogStormFlags[2], Sky));
   // The first three floats of a volume: visible distance, lowest, highest.
   addField("fogVolume1", TypePoint3F, Offset(mFogVolumes[0], Sky));
   addField("fogVolume2", TypePoint3F, Offset(mFogVolumes[1], Sky));
   addField("fogVolume3", TypePoint3F, Offset(mFogVolumes[2], Sky));
   endGroup("Fog");
   addGroup("Wind");
   addField("windVelocity", TypePoint3F, Offset(mWindVelocity, Sky));
   endGroup("Wind");
   addGroup("Misc");
   addField("SkySolidColor", TypeColorF, Offset(mSolidFillColor, Sky));
   addField("useSkyTextures", TypeBool, Offset(mSkyTexturesOn, Sky));
   addField("renderBottomTexture", TypeBool, Offset(mRenderBoxBottom, Sky));
   addField("noRenderBans", TypeBool, Offset(mNoRenderBans, Sky));
   addField("renderBanOffsetHeight", TypeF32, Offset(mBanOffsetHeight, Sky));
   addField("skyGlow", TypeBool, Offset(mSkyGlow, Sky));
   addField("skyGlowColor", TypeColorF, Offset(mSkyGlowColor, Sky));
   endGroup("Misc");
}

Sky::Sky()
{
   mTypeMask |= EnvironmentObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
   for (U32 i = 0; i < MaxFogVolumes; ++i)
   {
      // -1 marks an unused volume; countFogVolumes stops at it.
      mFogVolumes[i].visibleDistance = -1.0f;
      mFogVolumes[i].color = ColorF(128.0f, 128.0f, 128.0f, 0.0f);
   }
   const StringTableEntry empty = StringTable::insert("");
   for (StringTableEntry& text : mCloudText)
      text = empty;
}

Sky::~Sky()
{
   delete mMaterialList;
}

// --- life cycle ------------------------------------------------------------------------------

void Sky::countFogVolumes()
{
   mNumFogVolumes = 0;
   while (mNumFogVolumes < MaxFogVolumes && mFogVolumes[mNumFogVolumes].visibleDistance != -1.0f &&
          mFogVolumes[mNumFogVolumes].visibleDistance != 0.0f)
      ++mNumFogVolumes;
}

bool Sky::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A box this large keeps the sky from being bounded by any place in the world.
   mObjBox = Box3F(-1e9f, -1e9f, -1e9f, 1e9f, 1e9f, 1e9f);
   resetWorldBox();
   countFogVolumes();
   for (U32 i = 0; i < mNumFogVolumes; ++i)
   {
      mFogVolumeStorms[i].active = mFogStormFlags[i];
      // A volume flagged for storms starts at 0, where calcBans gives it the sky's own visible
      // distance; an unflagged one counts in full from the start.
      mFogVolumes[i].percentage = mFogStormFlags[i] ? 0.0f : 1.0f;
   }
   if (isGhost())
   {
      // The textures come before the geometry, since updateGeometry takes its texture coordinates
      // from the width of face 0. A list that is already loaded is kept.
      if (!mMaterialList && !loadDml())
         return false;
      updateGeometry();
   }
   else
   {
      // Passing the field's own value back in looks idle, but it hands the wind to the hook and
      // marks it for the clients.
      setWindVelocity(mWindVelocity);
      assignName("Sky");
   }
   addToScene();
   // Repeated although updateGeometry ends with it: applyFog does nothing without a scene manager,
   // so it has to follow addToScene.
   applyFog();
   return true;
}

void Sky::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

void Sky::inspectPostApply()
{
   // An edited visible distance can start or end the run of used volumes, so the count is renewed
   // before the update is marked.
   countFogVolumes();
   markDirty(InitMask | VisibilityMask | SkyGlowMask);
}

// --- material list ---------------------------------------------------------------------------

bool Sky::loadDml()
{
   // Cleared first, so that each failure below leaves the sky without cloud layers; the previous
   // list and face textures stay as they were.
   mNumCloudLayers = 0;
   const char* name = mMaterialListName ? mMaterialListName : "";
   Stream* stream = nullptr;
   if (isHostNamedPath(name) && ResourceManager)
      stream = ResourceManager->openStreamByPath(name);
   if (!stream)
   {
      Con::errorf("Sky material list is missing: %s", name);
      return false;
   }
   auto* list = new MaterialList;
   const bool read = list->read(*stream);
   // ResourceManager needs no test here, as a stream can only have come from it.
   ResourceManager->closeStream(stream);
   // The textures lie beside the list.
   std::string path(name);
   // "a/b/x.dml" gives "a/b"; a name without a slash gives an empty path, passed on as null.
   const size_t slash = path.find_last_of('/');
   path = slash == std::string::npos ? std::string() : path.substr(0, slash);
   if (!read || !list->load(path.empty() ? nullptr : path.c_str()))
   {
      Con::errorf("Sky material list failed to load properly: %s", name);
      delete list;
      return false;
   }
   // The old list is dropped only once the new one has loaded completely.
   delete mMaterialList;
   mMaterialList = list;
   for (U32 face = 0; face < NumFaces; ++face)
      mSkyHandle[face] = face < list->getMaterialCount() ? list->getMaterial(face) : GFXTexHandle();
   // Counts every entry from FirstCloudEntry on, even those that find no layer. A list of 9
   // entries gives 2 layers; one of 12 counts 5, keeps 3 and warns.
   U32 counted = 0;
   for (U32 entry = FirstCloudEntry; entry < list->getMaterialCount(); ++entry, ++counted)
      if (counted < MaxCloudLayers)
         mCloudLayers[counted].setTexture(list->getMaterial(entry));
   // Layers beyond the three the sky keeps are left out.
   mNumCloudLayers = std::min(counted, MaxCloudLayers);
   // Clears textures a longer, earlier list may have left behind.
   for (U32 i = mNumCloudLayers; i < MaxCloudLayers; ++i)
      mCloudLayers[i].setTexture(GFXTexHandle());
   if (counted > MaxCloudLayers)
      Con::warnf("Sky::loadDml - got more than 3 cloud layers, may not be able to control all the "
                 "layers properly!");
   return true;
}

// --- fog and geometry ------------------------------------------------------------------------

void Sky::applyFog()
{
   SceneGraph* graph = getSceneManager();
   if (!graph)
      return;
   mFogColorBytes = ColorI(ceilByte(mFogColor.red), ceilByte(mFogColor.green), ceilByte(mFogColor.blue), 255);
   mSolidFillBytes = ColorI(truncByte(mSolidFillColor.red), truncByte(mSolidFillColor.green),
                            truncByte(mSolidFillColor.blue), 255);
   // The scene graph's colour is a 0..1 colour; a mission's out-of-range
   // value is kept in range, as the bytes above are.
   graph->setFogColor(ColorF(std::clamp(mFogColor.red, 0.0f, 1.0f), std::clamp(mFogColor.green, 0.0f, 1.0f),
                             std::clamp(mFogColor.blue, 0.0f, 1.0f), std::clamp(mFogColor.alpha, 0.0f, 1.0f)));
   graph->setFogDistance(mFogDistance);
   graph->setVisibleDistance(mVisibleDistance);
   copyFogVolumesToScene();
}

void Sky::copyFogVolumesToScene()
{
   if (SceneGraph* graph = getSceneManager())
      graph->setFogVolumes(mNumFogVolumes, mFogVolumes);
}

F32 Sky::visibleDistanceUsed() const
{
   // With a client scene graph its distance and modifier win over the sky's own field, so the
   // geometry follows what the client really sees.
   if (gClientSceneGraph)
      return gClientSceneGraph->getVisibleDistance() * SceneGraph::visibleDistanceMod();
   return mVisibleDistance;
}

void Sky::updateGeometry()
{
   const F32 distance = visibleDistanceUsed();
   mLastVisDistance = distance;
   mCloudRadius = 0.2f * distance;
   CloudLayer::setRadius(mCloudRadius);

   // A cube corner (h, h, h) lies h * sqrt(3) from the centre, so the corners sit exactly on the
   // cloud radius. A distance of 1000 gives radius 200 and h of about 115.5.
   const F32 h = mCloudRadius / std::sqrt(3.0f);
   mHalfSize = h;
   // The first corner is repeated to close the loop; points 0-4 form the top ring and 5-9 the
   // bottom one.
   const Point2F ring[5] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}, {-h, -h}};
   for (U32 i = 0; i < 5; ++i)
   {
      mPoints[i] = Point3F(ring[i].x, ring[i].y, h);
      mPoints[i + 5] = Point3F(ring[i].x, ring[i].y, -h);
   }

   // The highest top among the used volumes, never below 0; bansForCamera measures the camera's
   // depth from it.
   mFogLine = 0.0f;
   for (U32 i = 0; i < mNumFogVolumes; ++i)
      mFogLine = std::max(mFogLine, mFogVolumes[i].maxHeight);

   const F32 size = mSkyHandle[0] ? F32(mSkyHandle[0].getWidth()) : 512.0f;
   // The coordinates run between the centres of the edge texels, for 512 texels from 0.5/512 to
   // 511.5/512, so filtering does not reach past the face's border.
   const F32 low = 0.5f / size;
   const F32 high = (size - 1.0f) / size + 0.5f / size;
   mTexCoord[0] = Point2F(low, low);
   mTexCoord[1] = Point2F(high, low);
   mTexCoord[2] = Point2F(high, high);
   mTexCoord[3] = Point2F(low, high);

   // (h, 0, h) scaled to length h.
   mHorizonHeight = h / std::sqrt(2.0f);
   mTopCenter = Point3F(0.0f, 0.0f, h);

   const F32 windLength = std::sqrt(mWindVelocity.x * mWindVelocity.x + mWindVelocity.y * mWindVelocity.y);
   // Wind without a horizontal part gives a zero direction instead of a division by zero, and the
   // cloud layers then get zero speed.
   mWindDir = windLength > 0.0f ? Point2F(mWindVelocity.x / windLength, mWindVelocity.y / windLength)
                                : Point2F(0.0f, 0.0f);
   for (U32 i = 0; i < MaxCloudLayers; ++i)
   {
      const F32 height = mCloudHeightPer[i];
      // Heights and the shared radius must be set before setPoints, which builds the grid from
      // them.
      mCloudLayers[i].setHeights(height, height - 0.05f, 0.0f);
      mCloudLayers[i].setSpeed(mWindDir * mCloudSpeed[i]);
      mCloudLayers[i].setPoints();
   }
   applyFog();
}

// Needs at least one used volume, a positive depth and built geometry; bansForCamera checks the
// first two.
Sky::Bans Sky::calcBans(F32 z, F32 depth) const
{
   Bans bans;
   const F32 v = mVisibleDistance;
   // The volume's visible distance blended with the sky's: percentage 0 gives the sky's, 1 the
   // volume's.
   auto effective = [&](U32 k) {
      return v + (mFogVolumes[k].visibleDistance - v) * mFogVolumes[k].percentage;
   };
   const U32 last = mNumFogVolumes ? mNumFogVolumes - 1 : 0;
   const F32 e = effective(last);
   // Sight starts at the last volume's distance, and each denser volume below shortens it by the
   // part lying above the camera. With e = 500, a volume of distance 250 and 50 units above the
   // camera, h is 500 - 50 * 500 / 250 = 400.
   F32 h = e;
   for (U32 k = 0; k < last; ++k)
   {
      const F32 lk = effective(k);
      const F32 m = mFogVolumes[k].maxHeight - std::max(mFogVolumes[k].minHeight, z);
      if (e > lk && m > 0.0f)
         h -= m * e / lk;
   }
   // When h is not positive, t is only a placeholder: depth is greater, so the last branch below
   // sets both heights.
   const F32 t = h > 0.0f ? depth * mHalfSize / (h * 0.2f) : 0.0f;
   bans.high = t < mHorizonHeight ? std::max(t, mBanOffsetHeight) : mHorizonHeight;
   if (h > depth)
   {
      // A sight line of length h that just reaches the fog line covers s horizontally; similar
      // triangles give its height on the box wall. h = 500 and depth = 300 give s = 400 and 0.75
      // of the half size, above the horizon height of about 0.707, so low is capped and capAlpha
      // becomes about 0.06.
      const F32 s = std::sqrt(h * h - depth * depth);
      const F32 along = depth * mHalfSize / s;
      bans.low = std::min(along, mHorizonHeight);
      if (bans.low < mHorizonHeight || bans.high < mHorizonHeight)
      {
         bans.lowAlpha = bans.low / mHorizonHeight;
         bans.capAlpha = 0.0f;
      }
      else
      {
         bans.lowAlpha = 1.0f;
         bans.capAlpha = std::min(1.0f, (s / depth) * (along - mHorizonHeight) / mHalfSize);
      }
   }
   else
   {
      // The fog line lies at or beyond the reach of sight, so fog covers everything up to the
      // horizon height and the cap.
      bans.low = bans.high = mHorizonHeight;
      bans.lowAlpha = bans.capAlpha = 1.0f;
   }
   // The first volume's percentage scales both heights but not the alphas; high is then lifted
   // back to the offset.
   bans.low *= mFogVolumes[0].percentage;
   bans.high *= mFogVolumes[0].percentage;
   bans.high = std::max(bans.high, mBanOffsetHeight);
   return bans;
}

Sky::Bans Sky::bansForCamera(F32 z) const
{
   Bans bans;
   const F32 depth = mFogLine - z;
   if (mNumFogVolumes && depth > 0.0f)
      bans = calcBans(z, depth);
   else
      bans.high = mBanOffsetHeight;
   // calcBans may have raised high to a ban offset above the horizon height; this brings both
   // bands together again.
   if (bans.low >= mHorizonHeight)
      bans.low = bans.high = mHorizonHeight;
   return bans;
}

// --- wind and storm setters -----------------------------------------------------------------

void Sky::setWindVelocity(const Point3F& velocity)
{
   if (isGhost())
      return;
   storeWind(velocity);
   markDirty(WindMask);
}

// Has neither the ghost test nor the dirty mark of setWindVelocity, so it also works on a client
// ghost.
void Sky::storeWind(const Point3F& velocity)
{
   mWindVelocity = velocity;
   if (smWindHook)
      smWindHook(velocity);
}

// Only records the request and marks it; the layers are not touched until startStormClouds reads
// these two values.
void Sky::setStormClouds(bool show, F32 duration)
{
   mStormCloudState = show ? CloudLayer::StormComingIn : CloudLayer::StormGoingOut;
   mStormCloudDuration = duration;
   markDirty(StormCloudMask);
}

void Sky::setStormCloudsShow(bool show)
{
   mStormCloudsOn = show;
   markDirty(StormCloudsOnMask);
}

void Sky::startStormClouds()
{
   const F32 r = CloudLayer::shared().radius;
   // Counts 32 ticks to the second. With 3 layers, radius 200 and 10 seconds that is 320 ticks, a
   // speed of 4 * 400 / 320 = 5 and a fade of 12 / 320 = 0.0375 per tick.
   const F32 ticks = mStormCloudDuration * 32.0f;
   const U32 n = mNumCloudLayers;
   const F32 speed = F32(n + 1) * 2.0f * r / ticks;
   const F32 fade = n > 0 ? F32(n + 1) * F32(n) / ticks : 0.0f;
   // Starting a storm switches the clouds back on, even after setStormCloudsShow(false).
   mStormCloudsOn = true;
   CloudLayer::setStormState(mStormCloudState, n);
   for (CloudLayer& layer : mCloudLayers)
      layer.startStorm(speed, fade);
}
