// Animated light objects: a placed, ghosted point light whose colour,
// brightness, radius, position offset and rotation each run a looping key
// animation (fxKeys.h). Every frame the client's light submits itself to
// the light manager as a dynamic light. All parameters but Enable and
// IconSize come from the fxLightData datablock, which the animation writes
// back into when it corrects a field (the datablock is shared).
//
// Datablock body, after GameBaseData's ("byte" 8 bits, "float" 32 bits,
// "colour" four bytes r g b a of channel x 255, "string" the bit stream's
// text of at most 255 characters, "flag" one bit):
//
//   LightOn byte | Radius, Brightness float | Colour colour | FlareBitmap string
//   FlareColour colour | FlareOn, FlareTP, ConstantSizeOn byte
//   ConstantSize, NearSize, FarSize, NearDistance, FarDistance, FadeTime float
//   BlendMode 32-bit integer
//   AnimColour, AnimBrightness, AnimRadius, AnimOffsets, AnimRotation,
//   LinkFlare, LinkFlareSize flag
//   MinColour, MaxColour colour | MinBrightness, MaxBrightness, MinRadius,
//   MaxRadius, StartOffset xyz, EndOffset xyz, MinRotation, MaxRotation float
//   SingleColourKeys flag | Red, Green, Blue, Brightness, Radius, Offset,
//   Rotation keys string
//   ColourTime, BrightnessTime, RadiusTime, OffsetTime, RotationTime float
//   LerpColour, LerpBrightness, LerpRadius, LerpOffset, LerpRotation flag
//
// Object update, after GameBase's part: a flag for configMask, then the
// object-to-world transform (BitStream::writeTransform), Enable (byte) and
// IconSize (float). Main thread only.
#pragma once

#include "core/color.h"
#include "game/gameBase.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "lighting/sceneLight.h"

#include <initializer_list>

class GFXDevice;

// The light datablocks' bools: one byte 0 or 1 each, read as "not zero".
namespace fxLightBytes
{
void writeByte(BitStream* stream, bool value);
bool readByte(BitStream* stream);
void writeBytes(BitStream* stream, std::initializer_list<bool> values);
void readBytes(BitStream* stream, std::initializer_list<bool*> values);
} // namespace fxLightBytes

// The flares' line of sight from the camera of the connection to the server
// to target, cast through the client container with mask. The control
// object (in first person) and excluded are suspended from collision. False
// without a connection or a camera or player control object, or in third
// person unless thirdPersonAllowed.
bool fxFlareLineOfSight(const Point3F& target, bool thirdPersonAllowed, U32 mask,
                        SceneObject* excluded);

class fxLightData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(fxLightData);
   static void registerFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   bool lightOn = true;
   F32 radius = 10.0f;
   F32 brightness = 1.0f;
   ColorF colour{1, 1, 1, 1};
   StringTableEntry flareBitmap = nullptr;
   bool flareOn = false;
   bool flareTP = true;
   ColorF flareColour{1, 1, 1, 1};
   bool constantSizeOn = false;
   F32 constantSize = 1.0f;
   F32 nearSize = 3.0f;
   F32 farSize = 0.5f;
   F32 nearDistance = 10.0f;
   F32 farDistance = 30.0f;
   F32 fadeTime = 0.1f;
   S32 blendMode = 0;
   bool animColour = false;
   bool animBrightness = false;
   bool animRadius = false;
   bool animOffsets = false;
   bool animRotation = false;
   bool linkFlare = true;
   bool linkFlareSize = false;
   ColorF minColour{0, 0, 0, 1};
   ColorF maxColour{1, 1, 1, 1};
   F32 minBrightness = 0.0f;
   F32 maxBrightness = 1.0f;
   F32 minRadius = 0.1f;
   F32 maxRadius = 20.0f;
   Point3F startOffset{-5, 0, 0};
   Point3F endOffset{5, 0, 0};
   F32 minRotation = 0.0f;
   F32 maxRotation = 359.0f;
   bool singleColourKeys = true;
   StringTableEntry redKeys;
   StringTableEntry greenKeys;
   StringTableEntry blueKeys;
   StringTableEntry brightnessKeys;
   StringTableEntry radiusKeys;
   StringTableEntry offsetKeys;
   StringTableEntry rotationKeys;
   F32 colourTime = 5.0f;
   F32 brightnessTime = 5.0f;
   F32 radiusTime = 5.0f;
   F32 offsetTime = 5.0f;
   F32 rotationTime = 5.0f;
   bool lerpColour = true;
   bool lerpBrightness = true;
   bool lerpRadius = true;
   bool lerpOffset = true;
   bool lerpRotation = true;

   fxLightData();
};

class fxLight : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(fxLight);
   static void registerFields();

   enum fxLightMasks : U32
   {
      configMask = 0x40,
   };

   fxLight();

   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   void submitLights(LightManager* manager, bool lightingScene) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   // The flare (or, while the editor is open, the icon of a light without
   // one) is drawn among the translucent objects, once per scene state.
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase) override;
   void renderObject(SceneState* state, RenderInst* inst) override;
   // Once per scene state and key, and only when the state sees it: one
   // translucent render instance for this object, sorted by the point of
   // its box nearest the camera.
   void queueTranslucent(SceneState* state, U32 stateKey);

   // What the lighting kit's light objects override: the box around the
   // animated offset, following another object, and that object.
   virtual void updateLightBox();
   virtual void updateAttachment() {}
   virtual SceneObject* getAttachedObject() { return nullptr; }

   // Key counts and time scales from the datablock's key strings.
   void initKeys();
   // Restarts the animation and corrects the datablock's distances and
   // blend mode (written into the shared datablock).
   void resetAnimation();
   // One animation step from the tick count since the last one.
   void animateLight();

   // The flare's half-size seen from distance: ConstantSize, or NearSize
   // up to NearDistance falling linearly to FarSize from FarDistance on.
   F32 flareHalfSize(F32 distance) const;
   // Whether the player's camera sees the light position: a client's
   // camera or player control object, in first person or with FlareTP, and
   // no static, terrain, interior, shape or player object on the way (the
   // excluded object and a first-person control object do not block).
   bool isFlareVisible(const Point3F& lightPosition, SceneObject* excluded);
   // Fades the flare in while visible and out while not, over FadeTime.
   void stepFlareFade(bool visible, F32 dt);
   // The flare's half-size this frame seen from distance: its size ramp
   // after one fade step of dt seconds (by the line of sight), scaled by
   // the fade and, with LinkFlareSize, by the colour's luminance.
   F32 stepFlare(F32 distance, F32 dt);
   F32 getFlareFade() const { return mFlareFade; }
   // Stores the name as the datablock's FlareBitmap (shared); a client loads
   // the texture again, the host sends the configuration again.
   void loadFlareTexture(const char* fileName);
   GFXTextureObject* getFlareTexture() const { return mFlareTexture; }
   GFXTextureObject* getIconTexture() const { return mIconTexture; }

   void setEnable(bool enable);
   bool isEnabled() const { return mEnable; }
   fxLightData* getLightData() const { return mLightData; }
   const ColorF& getAnimColour() const { return mAnimColour; }
   F32 getAnimBrightness() const { return mAnimBrightness; }
   F32 getAnimRadius() const { return mAnimRadius; }
   F32 getAnimRotation() const { return mAnimRotation; }
   const Point3F& getAnimOffset() const { return mAnimOffset; }
   const Point3F& getLightPosition() const { return mLightPosition; }
   const SceneLight& getSceneLight() const { return mLight; }

protected:
   bool mEnable = true;
   F32 mIconSize = 1.0f;
   bool mAdded = false;
   GFXTexHandle mIconTexture;
   GFXTexHandle mFlareTexture;
   SceneLight mLight;
   U32 mLastAnimateTime = 0;
   U32 mLastRenderTime = 0;
   F32 mFlareFade = 0.0f;
   bool mAttached = false;
   S32 mMountNode = 0;
   MatrixF mAttachOffset;
   Point3F mLightPosition{0, 0, 0};

private:
   fxLightData* mLightData = nullptr;
   ColorF mAnimColour{0, 0, 0, 1};
   F32 mAnimBrightness = 0.0f;
   F32 mAnimRadius = 0.0f;
   F32 mAnimRotation = 0.0f;
   Point3F mAnimOffset{0, 0, 0};

   enum Channel
   {
      ColourChannel,
      BrightnessChannel,
      RadiusChannel,
      OffsetChannel,
      RotationChannel,
      ChannelCount
   };
   F32 mElapsed[ChannelCount] = {};
   F32 mTimeScale[ChannelCount] = {};
   U32 mRedKeys = 0, mGreenKeys = 0, mBlueKeys = 0, mBrightnessKeys = 0, mRadiusKeys = 0,
       mOffsetKeys = 0, mRotationKeys = 0;

   void animateColour(F32 dt);
   void animateOffset(F32 dt);
   // Camera-facing quad of half-size s centred on the light position.
   void drawBillboard(GFXDevice* device, F32 s);
};
