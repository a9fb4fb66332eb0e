// fxSunLight: fields, the script setters, the flare textures, the key
// animation, the sun's place on the sky, the update and the drawing of the
// two flares.
#include "game/fx/fxSunLight.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/connection/gameConnection.h"
#include "game/fx/fxFlare.h"
#include "game/fx/fxKeys.h"
#include "game/fx/fxLight.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "lighting/lightManager.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

// Draws a sun as two camera-facing flares, one far and one near, on a sky point just inside the
// visible distance. prepareRender queues both; the far one's renderObject call steps the clock,
// the animated values and the flare position, and the near one reuses them, so the far flare has
// to be drawn first. The host owns the configuration: script setters change a field and mark it
// dirty, and packUpdate sends the whole set. On the client unpackUpdate reads it back in the same
// order, reloads the textures and restarts the animation.
IMPLEMENT_CO_NETOBJECT_V1(fxSunLight);

namespace
{
// Indexed by channel and joined with a prefix or suffix to form field names, for instance
// AnimColour, LerpColour and ColourTime. Changing a string here renames those fields for missions
// and scripts.
const char* const kChannelNames[fxSunLight::ChannelCount] = {"Colour",  "Brightness", "Rotation",
                                                             "Size",    "Azimuth",    "Elevation"};
// Indexed by key string: colour takes three entries, and every other channel takes one.
const char* const kKeyNames[fxSunLight::KeyCount] = {"RedKeys",      "GreenKeys",    "BlueKeys",
                                                     "BrightnessKeys", "RotationKeys", "SizeKeys",
                                                     "AzimuthKeys",  "ElevationKeys"};
// The key string of each channel but colour (which uses the red keys).
constexpr fxSunLight::Keys kChannelKeys[fxSunLight::ChannelCount] = {
    fxSunLight::RedKeys,     fxSunLight::BrightnessKeys, fxSunLight::RotationKeys,
    fxSunLight::SizeKeys,    fxSunLight::AzimuthKeys,    fxSunLight::ElevationKeys};

constexpr F32 kPi = std::numbers::pi_v<F32>;

std::string fieldName(const char* prefix, const char* name)
{
   return std::string(prefix) + name;
}
} // namespace

// The key strings are set before resetAnimation, which counts them and works out the time scales.
// Run earlier, it would count strings that are not there yet.
fxSunLight::fxSunLight()
{
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
   mLocalFlareBitmap = mRemoteFlareBitmap = StringTable::insert("common/lighting/corona");
   const StringTableEntry aza = StringTable::insert("AZA");
   for (StringTableEntry& keys : mKeys)
      keys = aza;
   mKeys[AzimuthKeys] = mKeys[ElevationKeys] = StringTable::insert("AZ");
   resetAnimation();
}

// Field names live as long as the class registration: intern them.
void fxSunLight::registerFields()
{
   // Array members are registered one element at a time by adding the element's size to the
   // array's offset, so index 2 of mAnim becomes AnimRotation. The names are put together in
   // temporary strings, which is why they must be interned before addField gets them.
   Parent::registerFields();
   const auto name = [](const std::string& text) { return StringTable::insert(text.c_str(), true); };
   addGroup("Debugging");
   addField("Enable", TypeBool, Offset(mEnable, fxSunLight));
   endGroup("Debugging");
   addGroup("Media");
   addField("LocalFlareBitmap", TypeFilename, Offset(mLocalFlareBitmap, fxSunLight));
   addField("RemoteFlareBitmap", TypeFilename, Offset(mRemoteFlareBitmap, fxSunLight));
   endGroup("Media");
   addGroup("Sun Orbit");
   addField("SunAzimuth", TypeF32, Offset(mSunAzimuth, fxSunLight));
   addField("SunElevation", TypeF32, Offset(mSunElevation, fxSunLight));
   addField("LockToRealSun", TypeBool, Offset(mLockToRealSun, fxSunLight));
   endGroup("Sun Orbit");
   addGroup("Lens Flare");
   addField("FlareTP", TypeBool, Offset(mFlareTP, fxSunLight));
   addField("Colour", TypeColorF, Offset(mColour, fxSunLight));
   addField("Brightness", TypeF32, Offset(mBrightness, fxSunLight));
   addField("FlareSize", TypeF32, Offset(mFlareSize, fxSunLight));
   addField("LocalScale", TypeF32, Offset(mLocalScale, fxSunLight));
   addField("FadeTime", TypeF32, Offset(mFadeTime, fxSunLight));
   addField("BlendMode", TypeS32, Offset(mBlendMode, fxSunLight));
   endGroup("Lens Flare");
   addGroup("Animation Options");
   for (U32 i = 0; i < ChannelCount; ++i)
      addField(name(fieldName("Anim", kChannelNames[i])), TypeBool,
               Offset(mAnim, fxSunLight) + i * sizeof(bool));
   for (U32 i = 0; i < ChannelCount; ++i)
      addField(name(fieldName("Lerp", kChannelNames[i])), TypeBool,
               Offset(mLerp, fxSunLight) + i * sizeof(bool));
   addField("LinkFlareSize", TypeBool, Offset(mLinkFlareSize, fxSunLight));
   addField("SingleColourKeys", TypeBool, Offset(mSingleColourKeys, fxSunLight));
   endGroup("Animation Options");
   addGroup("Animation Extents");
   addField("MinColour", TypeColorF, Offset(mMinColour, fxSunLight));
   addField("MaxColour", TypeColorF, Offset(mMaxColour, fxSunLight));
   // Colour is left out because its extents are whole colours, mMinColour and mMaxColour. The
   // number slots of that channel are neither registered nor sent.
   for (U32 i = BrightnessChannel; i < ChannelCount; ++i)
   {
      addField(name(fieldName("Min", kChannelNames[i])), TypeF32,
               Offset(mMin, fxSunLight) + i * sizeof(F32));
      addField(name(fieldName("Max", kChannelNames[i])), TypeF32,
               Offset(mMax, fxSunLight) + i * sizeof(F32));
   }
   endGroup("Animation Extents");
   addGroup("Animation Keys");
   for (U32 i = 0; i < KeyCount; ++i)
      addField(kKeyNames[i], TypeString, Offset(mKeys, fxSunLight) + i * sizeof(StringTableEntry));
   endGroup("Animation Keys");
   addGroup("Animation Times");
   for (U32 i = 0; i < ChannelCount; ++i)
      addField(name(fieldName(kChannelNames[i], "Time")), TypeF32,
               Offset(mTime, fxSunLight) + i * sizeof(F32));
   endGroup("Animation Times");
}

// The sun is never culled: its box covers the world.
bool fxSunLight::onAdd()
{
   // The box is set before the object enters the scene, so it is filed there with its full extent.
   // Textures are loaded on ghosts only, as the host draws nothing.
   if (!Parent::onAdd())
      return false;
   mObjBox = Box3F(-100000, -100000, -100000, 100000, 100000, 100000);
   resetWorldBox();
   setRenderTransform(getTransform());
   addToScene();
   mAdded = true;
   if (isGhost())
      setFlareBitmaps(mLocalFlareBitmap, mRemoteFlareBitmap);
   return true;
}

// Null names become empty ones. The host only stores the names, while a ghost also loads the
// textures.
void fxSunLight::setFlareBitmaps(const char* local, const char* remote)
{
   mLocalFlareBitmap = StringTable::insert(local ? local : "", true);
   mRemoteFlareBitmap = StringTable::insert(remote ? remote : "", true);
   if (!isGhost())
      return;
   // Both old textures are let go first, so a flare whose name is now empty ends up with no
   // texture and renderObject skips it.
   mLocalTexture = nullptr;
   mRemoteTexture = nullptr;
   if (mLocalFlareBitmap[0])
      mLocalTexture.setFromFile(mLocalFlareBitmap, &GFXDefaultStaticDiffuseProfile);
   if (mRemoteFlareBitmap[0])
      mRemoteTexture.setFromFile(mRemoteFlareBitmap, &GFXDefaultStaticDiffuseProfile);
}

// The object leaves the scene before its textures are released, so it is not picked for drawing
// without them.
void fxSunLight::onRemove()
{
   removeFromScene();
   mAdded = false;
   mLocalTexture = nullptr;
   mRemoteTexture = nullptr;
   Parent::onRemove();
}

// The reset recounts edited keys and corrects the blend mode before the configuration is marked
// for sending.
void fxSunLight::afterFieldEdit()
{
   resetAnimation();
   Parent::afterFieldEdit();
   markDirty(configMask);
}

// On a ghost this does nothing. That matters because followGlobalLight calls it from the client's
// render path, where there is nobody to send the change to.
void fxSunLight::configChanged()
{
   if (!isGhost())
      markDirty(configMask);
}

// --- animation ---------------------------------------------------------------------------------------

void fxSunLight::initKeys()
{
   // The strings are copied together with their counts, so a running animation keeps a matching
   // pair even after a setter has replaced a string in mKeys. The new string is taken up at the
   // next reset.
   for (U32 i = 0; i < KeyCount; ++i)
   {
      mActiveKeys[i] = mKeys[i];
      mKeyCount[i] = fxKeys::countKeys(mKeys[i]);
   }
   // The scale depends on both the number of keys and the channel's time, so it has to follow the
   // counting above. The colour channel goes by the count of its red keys.
   for (U32 i = 0; i < ChannelCount; ++i)
      mTimeScale[i] = fxKeys::timeScale(mKeyCount[kChannelKeys[i]], mTime[i], mTimeScale[i]);
}

void fxSunLight::resetAnimation()
{
   initKeys();
   for (F32& elapsed : mElapsed)
      elapsed = 0.0f;
   // The step clock restarts from now; otherwise the first step would include all the time that
   // passed before the reset.
   mLastStepTime = Platform::getVirtualTime();
   // The unsigned cast catches both ends with one test: 3 is too large, and -1 turns into
   // 4294967295. Either falls back to mode 0.
   if (U32(mBlendMode) > 2)
      mBlendMode = 0;
}

// The clock advances even when the colour is not animated, so switching the animation on joins the
// cycle where it would have been. The plain colour is used when the channel is off or when no
// colour comes from the keys.
void fxSunLight::animateColour(F32 dt)
{
   const fxKeys::KeyPosition at = fxKeys::advanceChannel(
       mElapsed[ColourChannel], mTime[ColourChannel], mTimeScale[ColourChannel], mLerp[ColourChannel], dt);
   const fxKeys::ColourKeys keys{mActiveKeys[RedKeys], mActiveKeys[GreenKeys], mActiveKeys[BlueKeys],
                                 mSingleColourKeys};
   if (!mAnim[ColourChannel] || !fxKeys::colourFromKeys(keys, mMinColour, mMaxColour, at, mAnimColour))
      mAnimColour = mColour;
}

// fallback when the channel is not animated, empty when its key string is.
F32 fxSunLight::animateChannel(Channel channel, Keys keys, F32 dt, F32 fallback, F32 empty)
{
   // The channel's elapsed time moves on before any early return, so channels that are switched
   // off keep pace with the others.
   const fxKeys::KeyPosition at = fxKeys::advanceChannel(mElapsed[channel], mTime[channel],
                                                         mTimeScale[channel], mLerp[channel], dt);
   if (!mAnim[channel])
      return fallback;
   if (mKeyCount[keys] == 0)
      return empty;
   return fxKeys::interpolateKey(mActiveKeys[keys], at.index, at.next, mMin[channel], mMax[channel],
                                 at.fraction);
}

// The colour has to be set before the brightness is applied, because it is scaled in place. A red
// of 0.8 at brightness 0.5 gives 0.4; without a fresh colour each step it would shrink again every
// frame. Alpha is left alone.
void fxSunLight::animateSun(F32 dt)
{
   animateColour(dt);
   // With an empty key string the brightness keeps its plain value, where the channels below go to
   // their minimum.
   mAnimBrightness = animateChannel(BrightnessChannel, BrightnessKeys, dt, mBrightness, mBrightness);
   mAnimColour.red *= mAnimBrightness;
   mAnimColour.green *= mAnimBrightness;
   mAnimColour.blue *= mAnimBrightness;
   // An animated channel with an empty key string stands at its minimum.
   const auto channel = [&](Channel c, Keys keys, F32 fallback) {
      return animateChannel(c, keys, dt, fallback, mMin[c]);
   };
   mAnimRotation = channel(RotationChannel, RotationKeys, 0.0f);
   mAnimSize = channel(SizeChannel, SizeKeys, mFlareSize);
   // The fallback of 0 for azimuth and elevation never reaches the sky position, as
   // getSunDirection reads the plain fields when those channels are off.
   mAnimAzimuth = channel(AzimuthChannel, AzimuthKeys, 0.0f);
   mAnimElevation = channel(ElevationChannel, ElevationKeys, 0.0f);
}

// Turns azimuth and elevation in degrees into a unit vector, choosing for each angle separately
// between the animated and the plain value.
Point3F fxSunLight::getSunDirection() const
{
   F32 a = mAnim[AzimuthChannel] ? mAnimAzimuth : mSunAzimuth;
   F32 e = mAnim[ElevationChannel] ? mAnimElevation : mSunElevation;
   const auto turn = [](F32 azimuth) { return azimuth >= 180.0f ? azimuth - 180.0f : azimuth + 180.0f; };
   // An elevation past the zenith comes down on the other side of the sky: elevation 100 at
   // azimuth 30 becomes 80 at 210. Elevations below -90 are folded likewise, so -100 becomes -80
   // with the azimuth turned.
   if (e > 90.0f)
   {
      e = 180.0f - e;
      a = turn(a);
   }
   else if (e < -90.0f)
   {
      e = -180.0f - e;
      a = turn(a);
   }
   // Azimuth is limited, not wrapped: -30 becomes 0 and 359.5 becomes 359. The elevation limit
   // matters only for extreme values, as 600 folds to -420 and is then held at -360.
   a = std::clamp(a, 0.0f, 359.0f);
   e = std::clamp(e, -360.0f, 360.0f);
   const F32 ar = a * kPi / 180.0f;
   const F32 er = e * kPi / 180.0f;
   // Azimuth 0 points along +y and azimuth 90 along +x, with +z up. followGlobalLight inverts this
   // same convention.
   return Point3F(std::sin(ar) * std::cos(er), std::cos(ar) * std::cos(er), std::sin(er));
}

// The position is measured from the camera, so the flare does not shift as the viewer moves. The
// factor keeps it just inside the far limit: at a visible distance of 1000 it stands 999 away.
void fxSunLight::placeFlare(const Point3F& camera, F32 visibleDistance)
{
   mFlarePosition = camera + getSunDirection() * (0.999f * visibleDistance);
}

// The sun light travels towards the scene: the sky position is the
// opposite of its direction.
void fxSunLight::followGlobalLight(LightManager* manager)
{
   // While the lock is on, each call overwrites the azimuth and elevation fields, so values set by
   // hand do not last.
   if (!manager || !mLockToRealSun)
      return;
   const Point3F toSun = -manager->getGlobalLight(0)->direction;
   // The arguments are x then y because azimuth runs from +y towards +x. A light travelling along
   // -x puts the sun at +x, which gives 90 degrees.
   F32 yaw = std::atan2(toSun.x, toSun.y);
   // The arc tangent gives negative angles for half the circle, and getSunDirection would hold
   // those at 0. Adding a full turn makes -90 degrees into 270.
   if (yaw < 0.0f)
      yaw += 2.0f * kPi;
   // Measuring against the horizontal length keeps the pitch within -90 to 90 degrees, so the
   // result is never folded. It also works for a sun straight overhead, where that length is 0.
   const F32 pitch = std::atan2(toSun.z, std::sqrt(toSun.x * toSun.x + toSun.y * toSun.y));
   mSunElevation = pitch * 180.0f / kPi;
   mSunAzimuth = yaw * 180.0f / kPi;
   configChanged();
}

// --- drawing ------------------------------------------------------------------------------------------

bool fxSunLight::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   // The same state and key are handled once, so a repeated visit cannot queue a second pair of
   // flares.
   if (!state || !mEnable || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   if (state->isObjectVisible(this))
   {
      RenderInst* remote = gRenderInstManager.allocInst();
      remote->state = state;
      remote->obj = this;
      remote->type = RenderInst::SunFlare;
      gRenderInstManager.addInst(remote);
      // The near flare's instance is a copy of the far one with another type, and that type is all
      // renderObject has to tell them apart.
      RenderInst* local = gRenderInstManager.allocInst();
      *local = *remote;
      local->type = RenderInst::Object;
      gRenderInstManager.addInst(local);
   }
   // Following the real sun does not depend on the visibility test above, so the fields stay
   // current even when no flare is queued.
   if (mLockToRealSun && getSceneManager())
      followGlobalLight(getSceneManager()->getLightManager());
   return false;
}

// Advances the time once and places the flare from the new values. Without a connection, client
// scene or camera the animation still moves, but the flare keeps its last position.
void fxSunLight::stepFrame()
{
   const U32 now = Platform::getVirtualTime();
   // The unsigned difference survives a wrap of the millisecond clock: from 4294967290 to 10 is 16
   // ms, or 0.016 seconds. The result is kept in a member because the near flare uses it later for
   // its fade.
   mStepSeconds = F32(U32(now - mLastStepTime)) / 1000.0f;
   mLastStepTime = now;
   animateSun(mStepSeconds);
   GameConnection* connection = GameConnection::getConnectionToServer();
   MatrixF camera;
   if (connection && gClientSceneGraph && connection->computeCameraTransform(0.0f, &camera))
      placeFlare(camera.getPosition(), gClientSceneGraph->getVisibleDistance());
}

// Tests the screen first and casts the ray only for a flare inside the viewport, which spares the
// costlier cast when the sun is out of view.
bool fxSunLight::isFlareVisible(const Point3F& flarePosition)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !GameConnection::getConnectionToServer())
      return false;
   const RectI& viewport = device->getViewport();
   Point3F screen;
   device->project(screen, flarePosition, device->getWorldMatrix(), device->getProjectionMatrix(),
                   viewport);
   // Projected coordinates include the viewport's origin, so it is taken off before comparing with
   // the extent.
   const F32 x = screen.x - F32(viewport.point.x), y = screen.y - F32(viewport.point.y);
   // The test is written as a negated range, so a coordinate that is not a number also counts as
   // off the screen. A depth outside 0 to 1 lies before the near plane or past the far one.
   if (!(screen.z >= 0.0f && screen.z <= 1.0f && x >= 0.0f && x <= F32(viewport.extent.x) &&
         y >= 0.0f && y <= F32(viewport.extent.y)))
      return false;
   constexpr U32 mask = StaticObjectType | TerrainObjectType | InteriorObjectType | AtlasObjectType |
                        ShapeBaseObjectType | PlayerObjectType | ItemObjectType | StaticTSObjectType;
   // The sun stands as a unit cube at its own place during the cast.
   const Box3F box = mObjBox;
   const MatrixF render = getRenderTransform();
   // This object carries static types that are in the mask, and its normal box spans the world, so
   // it could stand in the way of its own ray. The small box prevents that for the length of the
   // cast.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   resetWorldBox();
   setRenderTransform(getTransform());
   const bool visible = fxFlareLineOfSight(flarePosition, mFlareTP, mask, nullptr);
   // The box must be put back before the world box is worked out from it. There is no return
   // between the change and this point, and a new one must not be added without restoring all
   // three.
   mObjBox = box;
   resetWorldBox();
   setRenderTransform(render);
   return visible;
}

// The flare keeps its size on the screen at any distance: half of
// 640 / W of the distance for a viewport W pixels across.
F32 fxSunLight::flareHalfSize(bool local, const Point3F& camera, F32 viewportWidth, F32 dt,
                              bool reflecting)
{
   // A viewport without width gives size 0, which renderObject does not draw, and the division
   // below is avoided.
   if (viewportWidth <= 0.0f)
      return 0.0f;
   // At distance 1000, width 1280 and size 1 this gives 250. At distance 2000 it gives 500, so the
   // flare looks equally large.
   F32 s = (mFlarePosition - camera).len() * 640.0f / viewportWidth * 0.5f * mAnimSize;
   if (local)
   {
      s *= mLocalScale;
      // The fade follows the main view only. Stepping it in a reflection too would advance it more
      // than once a frame and mix in the reflected camera's visibility.
      if (!reflecting)
      {
         mFlareFade = fxFlare::stepFade(mFlareFade, isFlareVisible(mFlarePosition), dt, mFadeTime);
         s *= mFlareFade;
      }
   }
   // The animated colour already contains the brightness, so a dimmer sun also gets smaller
   // flares.
   if (mLinkFlareSize)
      s *= fxFlare::luminance(mAnimColour);
   return s;
}

// The far flare (a sun-flare instance) steps the animation once a frame,
// unless a reflection is drawn; both then need their texture, the
// connection's control object and a size.
void fxSunLight::renderObject(SceneState*, RenderInst* inst)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !inst)
      return;
   // The instance type set in prepareRender picks the flare: Object is the near one.
   const bool local = inst->type == RenderInst::Object;
   const bool reflecting = gClientSceneGraph && gClientSceneGraph->isReflectPass();
   // The step comes before the texture and control checks below, so the animation runs on even
   // when the far flare has no image. A reflection reuses the values of the last normal step.
   if (!local && !reflecting)
      stepFrame();
   GFXTextureObject* texture = local ? mLocalTexture : mRemoteTexture;
   GameConnection* connection = GameConnection::getConnectionToServer();
   auto* control = connection ? dynamic_cast<ShapeBase*>(connection->getControlObject()) : nullptr;
   if (!texture || !control)
      return;
   // The size is based on the distance from the control object's eye, while stepFrame placed the
   // flare from the camera. The two can differ in third person.
   MatrixF eye;
   control->getEyeTransform(&eye);
   const F32 s = flareHalfSize(local, eye.getPosition(), F32(device->getViewport().extent.x),
                               mStepSeconds, reflecting);
   if (s > 0.0f)
      drawFlare(device, texture, local, s);
}

// The quad turned by the animated rotation in its plane, then by the
// camera's rotation (the transposed world matrix) to face the camera.
void fxSunLight::drawFlare(GFXDevice* device, GFXTextureObject* texture, bool local, F32 s)
{
   // The states changed from here on are undone by popStateLog at the end, so no return may be
   // added in between.
   fxFlare::pushQuadStates(device, !local, GFXTOPModulate, GFXTOPModulate);
   // The alpha test lets through values of 1 and above, so fully transparent texels are dropped.
   device->setRenderState(GFXRSAlphaTestEnable, 1);
   device->setRenderState(GFXRSAlphaRef, 1);
   device->setRenderState(GFXRSAlphaFunc, GFXCmpGreaterEqual);
   fxFlare::setBlendMode(device, mBlendMode, "fxSunLight");
   device->setTexture(0, texture);

   MatrixF facing;
   device->getWorldMatrix().transposeTo(facing);
   // The rotation goes straight into the sine and cosine, so it is in radians, unlike azimuth and
   // elevation.
   const F32 c = std::cos(mAnimRotation), r = std::sin(mAnimRotation);
   // The corners run round the square in order, not in a zigzag, and drawQuad receives them that
   // way.
   const F32 square[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
   Point3F corners[4];
   for (U32 i = 0; i < 4; ++i)
   {
      const F32 x = square[i][0], z = square[i][1];
      // The quad lies in the x-z plane before it is turned to the camera. With a rotation of half
      // pi the corner (s, -s) moves to (s, s).
      facing.mulVector(Point3F(x * c - z * r, 0.0f, z * c + x * r), corners[i]);
      // mulVector applies the rotation alone, so the flare's position is added afterwards.
      corners[i] += mFlarePosition;
   }
   fxFlare::drawQuad(corners, mAnimColour);
   device->setTexture(0, nullptr);
   device->popStateLog();
}

// --- network form ------------------------------------------------------------------------------------

namespace
{
void writeColour(BitStream* stream, const ColorF& colour)
{
   stream->writeColorF(colour);
}
} // namespace

// The order and type of every write must match unpackUpdate. One mask bit covers the whole
// configuration, so a change to any single field sends all of it.
U32 fxSunLight::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (!stream->writeFlag(mask & configMask))
      return remaining;
   stream->writeTransform(getTransform());
   // This switch and the FlareTP one travel as whole bytes, whereas the animation switches are
   // single bits. The reader makes the same distinction.
   stream->write(U8(mEnable ? 1 : 0));
   stream->writeString(mLocalFlareBitmap ? mLocalFlareBitmap : "");
   stream->writeString(mRemoteFlareBitmap ? mRemoteFlareBitmap : "");
   stream->write(mSunAzimuth);
   stream->write(mSunElevation);
   stream->write(U8(mFlareTP ? 1 : 0));
   writeColour(stream, mColour);
   for (F32 value : {mBrightness, mFlareSize, mLocalScale, mFadeTime})
      stream->write(value);
   stream->write(mBlendMode);
   for (bool flag : mAnim)
      stream->writeFlag(flag);
   for (bool flag : mLerp)
      stream->writeFlag(flag);
   stream->writeFlag(mLinkFlareSize);
   stream->writeFlag(mSingleColourKeys);
   writeColour(stream, mMinColour);
   writeColour(stream, mMaxColour);
   // Minimum and maximum alternate for each channel, starting after colour, whose two extents were
   // written just before.
   for (U32 i = BrightnessChannel; i < ChannelCount; ++i)
   {
      stream->write(mMin[i]);
      stream->write(mMax[i]);
   }
   for (StringTableEntry keys : mKeys)
      stream->writeString(keys ? keys : "");
   for (F32 time : mTime)
      stream->write(time);
   return remaining;
}

void fxSunLight::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   MatrixF transform;
   stream->readTransform(&transform);
   U8 byte = 0;
   stream->read(&byte);
   mEnable = byte != 0;
   // The names stay in locals until the update has been checked, because setFlareBitmaps stores
   // them and loads the textures in one go.
   const StringTableEntry local = stream->readInternedString(true);
   const StringTableEntry remote = stream->readInternedString(true);
   stream->read(&mSunAzimuth);
   stream->read(&mSunElevation);
   stream->read(&byte);
   mFlareTP = byte != 0;
   stream->readColorF(&mColour);
   for (F32* value : {&mBrightness, &mFlareSize, &mLocalScale, &mFadeTime})
      stream->read(value);
   stream->read(&mBlendMode);
   for (bool& flag : mAnim)
      flag = stream->readFlag();
   for (bool& flag : mLerp)
      flag = stream->readFlag();
   mLinkFlareSize = stream->readFlag();
   mSingleColourKeys = stream->readFlag();
   stream->readColorF(&mMinColour);
   stream->readColorF(&mMaxColour);
   for (U32 i = BrightnessChannel; i < ChannelCount; ++i)
   {
      stream->read(&mMin[i]);
      stream->read(&mMax[i]);
   }
   for (StringTableEntry& keys : mKeys)
      keys = stream->readInternedString(true);
   for (F32& time : mTime)
      stream->read(&time);
   // A position that is not finite would spread into the world box and the scene, so such an
   // update is refused before setTransform, just like one that ended in a stream error.
   const Point3F place = transform.getPosition();
   if (stream->hasError() || !std::isfinite(place.x) || !std::isfinite(place.y) ||
       !std::isfinite(place.z))
   {
      NetConnection::setPacketError("Invalid packet: fxSunLight update.");
      return;
   }
   setFlareBitmaps(local, remote);
   setTransform(transform);
   // Every accepted update sets the animation clocks back to 0, recounts the keys and corrects the
   // blend mode. A setter called on the host therefore also restarts the animation on the clients.
   resetAnimation();
}

// --- script methods ---------------------------------------------------------------------------------
// Every setter stores its field and, on the host, sends the configuration
// again. Key strings and times take effect at the next reset.

#define SUN_SETTER(name, store)                                                                    \
   ConsoleMethod(fxSunLight, name, void, 3, 3, "")                                                 \
   {                                                                                               \
      store;                                                                                       \
      object->configChanged();                                                                     \
   }
// The value is argv[2] because the method's name and the object come before it.
#define SUN_BOOL(name, field) SUN_SETTER(name, object->field = strToBool(argv[2]))
// Text that is not a number is read as 0 and stored as such.
#define SUN_FLOAT(name, field) SUN_SETTER(name, object->field = F32(std::atof(argv[2])))
// Only the configured string changes here; the running animation on this side keeps its active
// copy.
#define SUN_KEYS(name, index)                                                                      \
   SUN_SETTER(name, object->mKeys[fxSunLight::index] = StringTable::insert(argv[2], true))
// A time of 0 or less is refused: the field and the dirty flags stay.
#define SUN_TIME(name, index)                                                                      \
   ConsoleMethod(fxSunLight, name, void, 3, 3, "")                                                 \
   {                                                                                               \
      const F32 seconds = F32(std::atof(argv[2]));                                                 \
      if (!(seconds > 0.0f))                                                                       \
         return;                                                                                   \
      object->mTime[fxSunLight::index] = seconds;                                                  \
      object->configChanged();                                                                     \
   }
// Takes three components and always stores an alpha of 1, so scripts cannot change transparency
// through these setters.
#define SUN_COLOUR(name, field)                                                                    \
   ConsoleMethod(fxSunLight, name, void, 5, 5, "")                                                 \
   {                                                                                               \
      object->field.set(F32(std::atof(argv[2])), F32(std::atof(argv[3])), F32(std::atof(argv[4])), \
                        1.0f);                                                                     \
      object->configChanged();                                                                     \
   }

// Each line stores one field or array element and then calls configChanged. Several setters called
// in a row on the host only mark the same bit again.
SUN_BOOL(setEnable, mEnable)
SUN_FLOAT(setSunAzimuth, mSunAzimuth)
SUN_FLOAT(setSunElevation, mSunElevation)
SUN_BOOL(setFlareTP, mFlareTP)
SUN_COLOUR(setFlareColour, mColour)
SUN_FLOAT(setFlareBrightness, mBrightness)
SUN_FLOAT(setFlareSize, mFlareSize)
SUN_FLOAT(setLocalScale, mLocalScale)
SUN_FLOAT(setFadeTime, mFadeTime)
SUN_SETTER(setBlendMode, object->mBlendMode = S32(std::atoi(argv[2])))
SUN_BOOL(setUseColour, mAnim[fxSunLight::ColourChannel])
SUN_BOOL(setUseBrightness, mAnim[fxSunLight::BrightnessChannel])
SUN_BOOL(setUseRotation, mAnim[fxSunLight::RotationChannel])
SUN_BOOL(setUseSize, mAnim[fxSunLight::SizeChannel])
SUN_BOOL(setUseAzimuth, mAnim[fxSunLight::AzimuthChannel])
SUN_BOOL(setUseElevation, mAnim[fxSunLight::ElevationChannel])
SUN_BOOL(setLerpColour, mLerp[fxSunLight::ColourChannel])
SUN_BOOL(setLerpBrightness, mLerp[fxSunLight::BrightnessChannel])
SUN_BOOL(setLerpRotation, mLerp[fxSunLight::RotationChannel])
SUN_BOOL(setLerpSize, mLerp[fxSunLight::SizeChannel])
SUN_BOOL(setLerpAzimuth, mLerp[fxSunLight::AzimuthChannel])
SUN_BOOL(setLerpElevation, mLerp[fxSunLight::ElevationChannel])
SUN_BOOL(setLinkFlareSize, mLinkFlareSize)
SUN_BOOL(setSingleColourKeys, mSingleColourKeys)
SUN_COLOUR(setMinColour, mMinColour)
SUN_COLOUR(setMaxColour, mMaxColour)
SUN_FLOAT(setMinBrightness, mMin[fxSunLight::BrightnessChannel])
SUN_FLOAT(setMaxBrightness, mMax[fxSunLight::BrightnessChannel])
SUN_FLOAT(setMinRotation, mMin[fxSunLight::RotationChannel])
SUN_FLOAT(setMaxRotation, mMax[fxSunLight::RotationChannel])
SUN_FLOAT(setMinSize, mMin[fxSunLight::SizeChannel])
SUN_FLOAT(setMaxSize, mMax[fxSunLight::SizeChannel])
SUN_FLOAT(setMinAzimuth, mMin[fxSunLight::AzimuthChannel])
SUN_FLOAT(setMaxAzimuth, mMax[fxSunLight::AzimuthChannel])
SUN_FLOAT(setMinElevation, mMin[fxSunLight::ElevationChannel])
SUN_FLOAT(setMaxElevation, mMax[fxSunLight::ElevationChannel])
SUN_KEYS(setRedKeys, RedKeys)
SUN_KEYS(setGreenKeys, GreenKeys)
SUN_KEYS(setBlueKeys, BlueKeys)
SUN_KEYS(setBrightnessKeys, BrightnessKeys)
SUN_KEYS(setRotationKeys, RotationKeys)
SUN_KEYS(setSizeKeys, SizeKeys)
SUN_KEYS(setAzimuthKeys, AzimuthKeys)
SUN_KEYS(setElevationKeys, ElevationKeys)
SUN_TIME(setColourTime, ColourChannel)
SUN_TIME(setBrightnessTime, BrightnessChannel)
SUN_TIME(setRotationTime, RotationChannel)
SUN_TIME(setSizeTime, SizeChannel)
SUN_TIME(setAzimuthTime, AzimuthChannel)
SUN_TIME(setElevationTime, ElevationChannel)

ConsoleMethod(fxSunLight, setFlareBitmaps, void, 4, 4, "")
{
   // The method stores the names but marks nothing dirty, since unpackUpdate calls it too. The
   // script path has to do that itself.
   object->setFlareBitmaps(argv[2], argv[3]);
   object->configChanged();
}

ConsoleMethod(fxSunLight, reset, void, 2, 2, "")
{
   // Sending the configuration is what passes the reset on, because clients restart their
   // animation whenever an update arrives.
   object->resetAnimation();
   object->configChanged();
}
