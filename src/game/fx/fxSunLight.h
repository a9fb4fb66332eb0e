// The sun flare: two camera-facing flares placed on the sky, a far one and
// a near one. The sun's place on the sky is an azimuth (degrees clockwise
// from +y) and an elevation; both can follow the scene's sun (global light
// 0), be set by script, or run a looping key animation (fxKeys.h), as can
// the flare's colour, brightness, rotation and size. All parameters are the
// object's own fields, sent whole to clients; it lights nothing.
//
// Update: a flag for configMask, then
//   transform (BitStream::writeTransform) | Enable byte
//   LocalFlareBitmap, RemoteFlareBitmap string (at most 255 characters)
//   SunAzimuth, SunElevation float | FlareTP byte | Colour four bytes
//   Brightness, FlareSize, LocalScale, FadeTime float | BlendMode 32 bits
//   14 flags: Anim Colour, Brightness, Rotation, Size, Azimuth, Elevation;
//             Lerp the same six; LinkFlareSize; SingleColourKeys
//   MinColour, MaxColour four bytes each
//   Min/Max Brightness, Rotation, Size, Azimuth, Elevation float
//   Red, Green, Blue, Brightness, Rotation, Size, Azimuth, Elevation keys string
//   Colour, Brightness, Rotation, Size, Azimuth, Elevation time float
// LockToRealSun is not sent: each client keeps its own. Main thread only.
#pragma once

#include "core/color.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "sim/sceneObject.h"

class GFXDevice;
class LightManager;

class fxSunLight : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(fxSunLight);
   static void registerFields();

   enum fxSunLightMasks : U32
   {
      configMask = 0x1,
   };

   // The animated channels, in the order of their fields.
   enum Channel
   {
      ColourChannel,
      BrightnessChannel,
      RotationChannel,
      SizeChannel,
      AzimuthChannel,
      ElevationChannel,
      ChannelCount
   };
   // The key strings, in the order of their fields.
   enum Keys
   {
      RedKeys,
      GreenKeys,
      BlueKeys,
      BrightnessKeys,
      RotationKeys,
      SizeKeys,
      AzimuthKeys,
      ElevationKeys,
      KeyCount
   };

   fxSunLight();

   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   // Each scene state gets the far flare (drawn early, depth tested) and
   // the near one (drawn with the objects, over them, faded by the line of
   // sight); both draw through renderObject.
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   void initKeys();
   // Recounts the keys, restarts the channels and corrects BlendMode.
   void resetAnimation();
   // Advances every channel by dt seconds.
   void animateSun(F32 dt);
   // The unit direction from the camera to the sun for the current azimuth
   // and elevation (animated where their channel runs): an elevation past
   // the zenith continues on the far side.
   Point3F getSunDirection() const;
   // Places the flare 0.999 of visibleDistance from the camera towards the sun.
   void placeFlare(const Point3F& camera, F32 visibleDistance);
   // Takes azimuth and elevation from the light manager's global light 0.
   void followGlobalLight(LightManager* manager);
   // The frame's step: the animation by the virtual time since the last
   // step, and the flare placed from the camera of the connection to the
   // server at the client scene's visible distance.
   void stepFrame();
   // Whether the player's camera sees the flare: on the screen (through
   // the device's world, projection and viewport), a camera or player
   // control object in first person or FlareTP, and nothing on the way.
   bool isFlareVisible(const Point3F& flarePosition);
   F32 getFlareFade() const { return mFlareFade; }

   // Marks the configuration dirty on the host (clients only store).
   void configChanged();
   // Stores both flare names; a client releases both textures and loads
   // each non-empty name again.
   void setFlareBitmaps(const char* local, const char* remote);
   GFXTextureObject* getLocalTexture() const { return mLocalTexture; }
   GFXTextureObject* getRemoteTexture() const { return mRemoteTexture; }

   const Point3F& getFlarePosition() const { return mFlarePosition; }
   const ColorF& getAnimColour() const { return mAnimColour; }
   F32 getAnimBrightness() const { return mAnimBrightness; }
   F32 getAnimRotation() const { return mAnimRotation; }
   F32 getAnimSize() const { return mAnimSize; }
   F32 getAnimAzimuth() const { return mAnimAzimuth; }
   F32 getAnimElevation() const { return mAnimElevation; }

   // --- fields (the script setters write them directly) ---
   bool mEnable = true;
   StringTableEntry mLocalFlareBitmap;
   StringTableEntry mRemoteFlareBitmap;
   F32 mSunAzimuth = 0.0f;
   F32 mSunElevation = 30.0f;
   bool mLockToRealSun = true;
   bool mFlareTP = true;
   ColorF mColour{1, 1, 1, 1};
   F32 mBrightness = 1.0f;
   F32 mFlareSize = 1.0f;
   F32 mLocalScale = 1.0f;
   F32 mFadeTime = 0.1f;
   S32 mBlendMode = 0;
   bool mAnim[ChannelCount] = {};
   bool mLerp[ChannelCount] = {true, true, true, true, true, true};
   bool mLinkFlareSize = false;
   bool mSingleColourKeys = true;
   ColorF mMinColour{0, 0, 0, 1};
   ColorF mMaxColour{1, 1, 1, 1};
   // Minimum and maximum of brightness, rotation, size, azimuth, elevation.
   F32 mMin[ChannelCount] = {0.0f, 0.0f, 0.0f, 0.5f, 0.0f, -30.0f};
   F32 mMax[ChannelCount] = {0.0f, 1.0f, 359.0f, 1.0f, 359.0f, 210.0f};
   StringTableEntry mKeys[KeyCount];
   F32 mTime[ChannelCount] = {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f};

private:
   bool mAdded = false;
   GFXTexHandle mLocalTexture;
   GFXTexHandle mRemoteTexture;
   U32 mLastStepTime = 0;
   F32 mStepSeconds = 0.0f; // the last animation step's
   F32 mFlareFade = 0.0f;
   Point3F mFlarePosition{0, 0, 0};
   ColorF mAnimColour{1, 1, 1, 1};
   F32 mAnimBrightness = 1.0f;
   F32 mAnimRotation = 0.0f;
   F32 mAnimSize = 1.0f;
   F32 mAnimAzimuth = 0.0f;
   F32 mAnimElevation = 0.0f;
   F32 mElapsed[ChannelCount] = {};
   F32 mTimeScale[ChannelCount] = {};
   U32 mKeyCount[KeyCount] = {};
   // The key strings as of the last reset: the setters only store theirs.
   StringTableEntry mActiveKeys[KeyCount] = {};

   void animateColour(F32 dt);
   F32 animateChannel(Channel channel, Keys keys, F32 dt, F32 fallback, F32 empty);
   // The half-size of a flare this frame (0: not drawn), the near one's
   // fade stepped by dt unless a reflection is drawn.
   F32 flareHalfSize(bool local, const Point3F& camera, F32 viewportWidth, F32 dt, bool reflecting);
   void drawFlare(GFXDevice* device, GFXTextureObject* texture, bool local, F32 s);
};
