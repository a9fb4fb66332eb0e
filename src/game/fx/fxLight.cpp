// fxLight and its datablock: fields, the key animation, the light's
// registration, the flare's size, fade, line of sight and textures, and the
// network forms, and the drawing of the flare or the editor icon.
#include "game/fx/fxLight.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "editor/editorFlag.h"
#include "game/connection/gameConnection.h"
#include "game/fx/fxFlare.h"
#include "game/fx/fxKeys.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "lighting/lightManager.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <cmath>

// Holds a light's looping key animation, its registration with the light manager, and the drawing
// of its flare or editor icon. Parameters sit in a datablock that lights share; packData and
// unpackData carry it between host and client, and resetAnimation and animateLight write corrected
// values back into it. Each submitLights call runs animateLight, which turns elapsed time into
// colour, brightness, radius, rotation and position, and then copies the results into the
// registered light. Drawing is a second path: prepareRender queues an instance, and renderObject
// later reads the animated position and colour, steps the flare's fade and draws a quad. Key
// counts and time scales are cached per light, so resetAnimation has to run after the keys or
// times change.
IMPLEMENT_CO_DATABLOCK_V1(fxLightData);
IMPLEMENT_CO_NETOBJECT_V1(fxLight);

namespace
{
const char* const kIconFile = "common/lighting/fxlighticon.png";
}

using fxKeys::countKeys;
using fxKeys::interpolateKey;

// --- datablock ------------------------------------------------------------------------------------

fxLightData::fxLightData()
{
   flareBitmap = StringTable::insert("");
   // A is 0 and Z is 25, so these keys run from minimum to maximum and back, and the loop closes
   // without a jump. With the default time of 5 s the scale is (3 - 1) / 5 = 0.4 keys per second,
   // which reaches the maximum at 2.5 s.
   const StringTableEntry aza = StringTable::insert("AZA");
   redKeys = greenKeys = blueKeys = brightnessKeys = radiusKeys = offsetKeys = rotationKeys = aza;
}

void fxLightData::registerFields()
{
   Parent::registerFields();
   const auto f = [](const char* name, S32 type, dsize_t offset) { addField(name, type, offset); };
   f("LightOn", TypeBool, Offset(lightOn, fxLightData));
   f("Radius", TypeF32, Offset(radius, fxLightData));
   f("Brightness", TypeF32, Offset(brightness, fxLightData));
   f("Colour", TypeColorF, Offset(colour, fxLightData));
   f("FlareOn", TypeBool, Offset(flareOn, fxLightData));
   f("FlareTP", TypeBool, Offset(flareTP, fxLightData));
   f("FlareBitmap", TypeFilename, Offset(flareBitmap, fxLightData));
   f("FlareColour", TypeColorF, Offset(flareColour, fxLightData));
   f("ConstantSizeOn", TypeBool, Offset(constantSizeOn, fxLightData));
   f("ConstantSize", TypeF32, Offset(constantSize, fxLightData));
   f("NearSize", TypeF32, Offset(nearSize, fxLightData));
   f("FarSize", TypeF32, Offset(farSize, fxLightData));
   f("NearDistance", TypeF32, Offset(nearDistance, fxLightData));
   f("FarDistance", TypeF32, Offset(farDistance, fxLightData));
   f("FadeTime", TypeF32, Offset(fadeTime, fxLightData));
   // Stored as entered; resetAnimation replaces a value outside 0..2 by 0.
   f("BlendMode", TypeS32, Offset(blendMode, fxLightData));
   f("AnimColour", TypeBool, Offset(animColour, fxLightData));
   f("AnimBrightness", TypeBool, Offset(animBrightness, fxLightData));
   f("AnimRadius", TypeBool, Offset(animRadius, fxLightData));
   f("AnimOffsets", TypeBool, Offset(animOffsets, fxLightData));
   f("AnimRotation", TypeBool, Offset(animRotation, fxLightData));
   f("LinkFlare", TypeBool, Offset(linkFlare, fxLightData));
   f("LinkFlareSize", TypeBool, Offset(linkFlareSize, fxLightData));
   f("MinColour", TypeColorF, Offset(minColour, fxLightData));
   f("MaxColour", TypeColorF, Offset(maxColour, fxLightData));
   f("MinBrightness", TypeF32, Offset(minBrightness, fxLightData));
   f("MaxBrightness", TypeF32, Offset(maxBrightness, fxLightData));
   f("MinRadius", TypeF32, Offset(minRadius, fxLightData));
   f("MaxRadius", TypeF32, Offset(maxRadius, fxLightData));
   f("StartOffset", TypePoint3F, Offset(startOffset, fxLightData));
   f("EndOffset", TypePoint3F, Offset(endOffset, fxLightData));
   f("MinRotation", TypeF32, Offset(minRotation, fxLightData));
   f("MaxRotation", TypeF32, Offset(maxRotation, fxLightData));
   f("SingleColourKeys", TypeBool, Offset(singleColourKeys, fxLightData));
   // A light caches the length of its key strings in initKeys, but reads the letters from here at
   // every step. New text of another length therefore changes the speed of the pass only after the
   // next resetAnimation.
   f("RedKeys", TypeString, Offset(redKeys, fxLightData));
   f("GreenKeys", TypeString, Offset(greenKeys, fxLightData));
   f("BlueKeys", TypeString, Offset(blueKeys, fxLightData));
   f("BrightnessKeys", TypeString, Offset(brightnessKeys, fxLightData));
   f("RadiusKeys", TypeString, Offset(radiusKeys, fxLightData));
   f("OffsetKeys", TypeString, Offset(offsetKeys, fxLightData));
   f("RotationKeys", TypeString, Offset(rotationKeys, fxLightData));
   // The times serve twice: initKeys divides by them for the cached scales, and advanceChannel
   // loops at them. animateLight raises a time below 0.1 to 0.1 in this datablock.
   f("ColourTime", TypeF32, Offset(colourTime, fxLightData));
   f("BrightnessTime", TypeF32, Offset(brightnessTime, fxLightData));
   f("RadiusTime", TypeF32, Offset(radiusTime, fxLightData));
   f("OffsetTime", TypeF32, Offset(offsetTime, fxLightData));
   f("RotationTime", TypeF32, Offset(rotationTime, fxLightData));
   f("LerpColour", TypeBool, Offset(lerpColour, fxLightData));
   f("LerpBrightness", TypeBool, Offset(lerpBrightness, fxLightData));
   f("LerpRadius", TypeBool, Offset(lerpRadius, fxLightData));
   f("LerpOffset", TypeBool, Offset(lerpOffset, fxLightData));
   f("LerpRotation", TypeBool, Offset(lerpRotation, fxLightData));
}

void fxLightBytes::writeByte(BitStream* stream, bool value)
{
   stream->write(U8(value ? 1 : 0));
}

// Any byte other than 0 counts as true, so the reader accepts more than the 0 and 1 that writeByte
// produces.
bool fxLightBytes::readByte(BitStream* stream)
{
   U8 value = 0;
   stream->read(&value);
   return value != 0;
}

// The order of the list is the order in the stream, so a matching readBytes call needs its
// pointers in the same order.
void fxLightBytes::writeBytes(BitStream* stream, std::initializer_list<bool> values)
{
   for (bool value : values)
      writeByte(stream, value);
}

void fxLightBytes::readBytes(BitStream* stream, std::initializer_list<bool*> values)
{
   for (bool* value : values)
      *value = readByte(stream);
}

using fxLightBytes::readByte;
using fxLightBytes::writeByte;

namespace
{
// The element type fixes the width of each value at that of an F32. A braced list also refuses
// narrowing, so passing an integer or double field here fails to compile instead of changing the
// stream.
void writeFloats(BitStream* stream, std::initializer_list<F32> values)
{
   for (F32 value : values)
      stream->write(value);
}

void readFloats(BitStream* stream, std::initializer_list<F32*> values)
{
   for (F32* value : values)
      stream->read(value);
}

// Takes one bit for each value where writeByte takes eight, so a bool cannot move between the two
// forms on one side only.
void writeFlags(BitStream* stream, std::initializer_list<bool> values)
{
   for (bool value : values)
      stream->writeFlag(value);
}

void readFlags(BitStream* stream, std::initializer_list<bool*> values)
{
   for (bool* value : values)
      *value = stream->readFlag();
}

// A null entry is sent as an empty text, so the reader still finds one string for each entry.
void writeTexts(BitStream* stream, std::initializer_list<StringTableEntry> values)
{
   for (StringTableEntry value : values)
      stream->writeString(value ? value : "");
}

// Replaces the pointers themselves: the fields refer to interned text, which the datablock neither
// copies nor frees.
void readTexts(BitStream* stream, std::initializer_list<StringTableEntry*> values)
{
   for (StringTableEntry* value : values)
      *value = stream->readInternedString(true);
}
} // namespace

// Nothing in the stream names or counts the fields, so position alone gives a value its meaning. A
// field added, removed or moved here needs the same change at the same place in unpackData, or
// everything after it is misread.
void fxLightData::packData(BitStream* stream)
{
   Parent::packData(stream);
   writeByte(stream, lightOn);
   writeFloats(stream, {radius, brightness});
   stream->writeColorF(colour);
   writeTexts(stream, {flareBitmap});
   stream->writeColorF(flareColour);
   writeByte(stream, flareOn);
   writeByte(stream, flareTP);
   writeByte(stream, constantSizeOn);
   writeFloats(stream, {constantSize, nearSize, farSize, nearDistance, farDistance, fadeTime});
   stream->write(blendMode);
   writeFlags(stream, {animColour, animBrightness, animRadius, animOffsets, animRotation, linkFlare,
                       linkFlareSize});
   stream->writeColorF(minColour);
   stream->writeColorF(maxColour);
   writeFloats(stream, {minBrightness, maxBrightness, minRadius, maxRadius, startOffset.x,
                        startOffset.y, startOffset.z, endOffset.x, endOffset.y, endOffset.z,
                        minRotation, maxRotation});
   stream->writeFlag(singleColourKeys);
   writeTexts(stream, {redKeys, greenKeys, blueKeys, brightnessKeys, radiusKeys, offsetKeys,
                       rotationKeys});
   writeFloats(stream, {colourTime, brightnessTime, radiusTime, offsetTime, rotationTime});
   writeFlags(stream, {lerpColour, lerpBrightness, lerpRadius, lerpOffset, lerpRotation});
}

// Values are stored as they arrive. The corrections come later, when a light uses the datablock:
// distances and blend mode in resetAnimation, channel times in animateLight.
void fxLightData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   lightOn = readByte(stream);
   readFloats(stream, {&radius, &brightness});
   stream->readColorF(&colour);
   readTexts(stream, {&flareBitmap});
   stream->readColorF(&flareColour);
   flareOn = readByte(stream);
   flareTP = readByte(stream);
   constantSizeOn = readByte(stream);
   readFloats(stream, {&constantSize, &nearSize, &farSize, &nearDistance, &farDistance, &fadeTime});
   stream->read(&blendMode);
   readFlags(stream, {&animColour, &animBrightness, &animRadius, &animOffsets, &animRotation,
                      &linkFlare, &linkFlareSize});
   stream->readColorF(&minColour);
   stream->readColorF(&maxColour);
   readFloats(stream, {&minBrightness, &maxBrightness, &minRadius, &maxRadius, &startOffset.x,
                       &startOffset.y, &startOffset.z, &endOffset.x, &endOffset.y, &endOffset.z,
                       &minRotation, &maxRotation});
   singleColourKeys = stream->readFlag();
   readTexts(stream, {&redKeys, &greenKeys, &blueKeys, &brightnessKeys, &radiusKeys, &offsetKeys,
                      &rotationKeys});
   readFloats(stream, {&colourTime, &brightnessTime, &radiusTime, &offsetTime, &rotationTime});
   readFlags(stream, {&lerpColour, &lerpBrightness, &lerpRadius, &lerpOffset, &lerpRotation});
}

// --- the light -------------------------------------------------------------------------------------

fxLight::fxLight()
{
   // StaticObjectType and StaticTSObjectType are also in the mask of isFlareVisible's ray, so a
   // light is by its type a candidate for its own line of sight test.
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType;
   // ScopeAlways keeps the light ghosted to clients whatever their distance from it.
   mNetFlags |= Ghostable | ScopeAlways;
   mLight.type = SceneLight::Point;
   // There is no datablock yet, so this only clears the elapsed times and starts both clocks at
   // the present tick. Without it the first step would measure its time from tick 0.
   resetAnimation();
}

void fxLight::registerFields()
{
   Parent::registerFields();
   addField("Enable", TypeBool, Offset(mEnable, fxLight));
   addField("IconSize", TypeF32, Offset(mIconSize, fxLight));
}

// The type is checked before the parent takes the datablock, so null or a datablock of another
// class is refused with nothing changed. mLightData has to be set before the two calls after it,
// since both work through that member.
bool fxLight::assignDataBlock(GameBaseData* dataBlock)
{
   auto* data = dynamic_cast<fxLightData*>(dataBlock);
   if (!data || !Parent::assignDataBlock(dataBlock))
      return false;
   mLightData = data;
   resetAnimation();
   loadFlareTexture(data->flareBitmap);
   return notifyNewDataBlock();
}

bool fxLight::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box has to exist before the light enters the scene. The offset is still zero here unless
   // the light has already animated, which gives a unit cube around the origin.
   updateLightBox();
   // animateOffset takes the light's position from the render transform, so that must match the
   // placed transform from the start.
   setRenderTransform(getTransform());
   addToScene();
   mAdded = true;
   if (isGhost())
   {
      mIconTexture.setFromFile(kIconFile, &GFXDefaultStaticDiffuseProfile);
      // A datablock may have been assigned before the light was added; its texture is loaded here,
      // now that the object is known to be a ghost.
      if (mLightData)
         loadFlareTexture(mLightData->flareBitmap);
      // Only ghosts join the set. The cast gives null for a missing set as well as for an object
      // of another class, and the light is then simply not listed.
      if (auto* lights = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet")))
         lights->addObject(this);
   }
   return true;
}

void fxLight::onRemove()
{
   removeFromScene();
   mAdded = false;
   // Mirrors onAdd: the textures are released and the set is left while the object is still
   // registered, before the parent's part runs.
   if (isGhost())
   {
      mIconTexture = nullptr;
      mFlareTexture = nullptr;
      if (auto* lights = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet")))
         lights->removeObject(this);
   }
   Parent::onRemove();
}

void fxLight::afterFieldEdit()
{
   // An edit may have changed the keys or times from which the cached counts and scales were
   // derived, so they are computed again and the animation starts over.
   resetAnimation();
   Parent::afterFieldEdit();
   if (!isGhost())
      mIconTexture.setFromFile(kIconFile, &GFXDefaultStaticDiffuseProfile);
   // Sends transform, Enable and IconSize. The receiving ghost also restarts its animation in
   // unpackUpdate, so both sides begin again at the first key.
   markDirty(configMask);
}

void fxLight::loadFlareTexture(const char* fileName)
{
   if (!mLightData)
      return;
   // The name is written before the ghost test, so both sides store it. The datablock is shared
   // but the texture handle is not: another light using this datablock keeps its present texture
   // until it loads again itself.
   mLightData->flareBitmap = StringTable::insert(fileName ? fileName : "");
   if (!isGhost())
   {
      markDirty(configMask);
      return;
   }
   // The old texture is dropped first, so a name without characters leaves the handle null and
   // renderObject draws no flare.
   mFlareTexture = nullptr;
   if (mLightData->flareBitmap[0])
      mFlareTexture.setFromFile(mLightData->flareBitmap, &GFXDefaultStaticDiffuseProfile);
}

// --- flare -------------------------------------------------------------------------------------------

F32 fxLight::flareHalfSize(F32 distance) const
{
   const fxLightData* data = mLightData;
   if (!data)
      return 0.0f;
   if (data->constantSizeOn)
      return data->constantSize;
   // Together with the test for FarDistance, this leaves only distances strictly between the two
   // for the division, whose divisor is then above zero.
   if (distance <= data->nearDistance)
      return data->nearSize;
   if (distance >= data->farDistance)
      return data->farSize;
   // With the defaults (size 3 at 10, size 0.5 at 30), a distance of 20 gives 3 + (-2.5 / 20) x 10
   // = 1.75.
   return data->nearSize + (data->farSize - data->nearSize) /
                               (data->farDistance - data->nearDistance) *
                               (distance - data->nearDistance);
}

bool fxFlareLineOfSight(const Point3F& target, bool thirdPersonAllowed, U32 mask,
                        SceneObject* excluded)
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   if (!connection)
      return false;
   GameBase* control = connection->getControlObject();
   if (!control || !(control->getType() & (CameraObjectType | PlayerObjectType)))
      return false;
   // A control object that is not a ShapeBase counts as third person, so it needs
   // thirdPersonAllowed.
   auto* shape = dynamic_cast<ShapeBase*>(control);
   const bool firstPerson = shape && shape->isFirstPerson();
   MatrixF camera;
   // This is the last early return. Everything that can fail comes before the first
   // suspendCollision, so each suspend below is matched by its resume; a return added between them
   // would leave an object without collision.
   if ((!firstPerson && !thirdPersonAllowed) || !connection->computeCameraTransform(0.0f, &camera))
      return false;
   // In first person the camera sits within the control object, which would block its own view. In
   // third person it stays solid, so the player's body can hide a flare.
   if (firstPerson)
      control->suspendCollision();
   if (excluded)
      excluded->suspendCollision();
   RayInfo hit;
   // Only whether something was hit matters; the details in hit are not used.
   const bool blocked = gClientContainer.castRay(camera.getPosition(), target, mask, &hit);
   if (excluded)
      excluded->resumeCollision();
   if (firstPerson)
      control->resumeCollision();
   return !blocked;
}

bool fxLight::isFlareVisible(const Point3F& lightPosition, SceneObject* excluded)
{
   constexpr U32 mask = StaticObjectType | TerrainObjectType | InteriorObjectType | AtlasObjectType |
                        ShapeBaseObjectType | PlayerObjectType | StaticTSObjectType;
   // The light stands as a unit cube during the cast, whatever its offset.
   const Box3F box = mObjBox;
   // With an offset of (5, 0, 0) the usual box runs from -0.5 to 5.5 in x and, on an unrotated
   // light, encloses the light position itself, the target of the ray. The cube ends at 0.5 and
   // leaves that point free.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   resetWorldBox();
   // Without a datablock FlareTP counts as off, so only a first-person view can see the flare.
   const bool visible =
       fxFlareLineOfSight(lightPosition, mLightData && mLightData->flareTP, mask, excluded);
   mObjBox = box;
   // The world box is derived from mObjBox and has to be rebuilt after each change; otherwise it
   // would stay at the size of the cube after the cast.
   resetWorldBox();
   return visible;
}

// mFlareFade carries over from call to call, so the fade continues from where it stood when
// visibility changes midway. A missing datablock gives a fade time of 0.
void fxLight::stepFlareFade(bool visible, F32 dt)
{
   mFlareFade = fxFlare::stepFade(mFlareFade, visible, dt, mLightData ? mLightData->fadeTime : 0.0f);
}

F32 fxLight::stepFlare(F32 distance, F32 dt)
{
   // Does one ray cast per call. The fade has to be stepped before the size is taken, so that the
   // size uses this frame's fade.
   stepFlareFade(isFlareVisible(mLightPosition, getAttachedObject()), dt);
   // A flare of half-size 1.75 that has faded to 0.5 gives 0.875; a fade of 0 gives 0, for which
   // renderObject draws no quad.
   F32 s = flareHalfSize(distance) * mFlareFade;
   // mAnimColour already contains the brightness, so a dimming light shrinks its flare as well as
   // darkening it.
   if (mLightData && mLightData->linkFlareSize)
      s *= fxFlare::luminance(mAnimColour);
   return s;
}

// --- drawing ------------------------------------------------------------------------------------------

bool fxLight::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   // Without a flare there is only the icon to show, and that appears only while the mission is
   // being edited.
   if (!state || !mLightData || (!mLightData->flareOn && !isEditingMission()))
      return false;
   queueTranslucent(state, stateKey);
   // The result is false even when something was queued, because queueTranslucent has already
   // added the instance itself.
   return false;
}

void fxLight::queueTranslucent(SceneState* state, U32 stateKey)
{
   if (getLastState() == state && getLastStateKey() == stateKey)
      return;
   // Recorded before the visibility test, so an object the state cannot see is not tested again
   // for the same state and key.
   setLastState(state, stateKey);
   if (!state->isObjectVisible(this))
      return;
   RenderInst* inst = gRenderInstManager.allocInst();
   inst->state = state;
   inst->obj = this;
   inst->type = RenderInst::ObjectTranslucent;
   inst->translucent = true;
   inst->calcNearestBoxPoint(this, state->getCameraPosition());
   gRenderInstManager.addInst(inst);
}

// The flare (tinted by the animated colour or FlareColour, sized by
// distance, faded by the line of sight) or the icon of a light without
// one, drawn over everything without writing depth.
void fxLight::renderObject(SceneState* state, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   const fxLightData* data = mLightData;
   // prepareRender does not look at Enable or LightOn, so a light switched off is still queued and
   // stops here. This holds for the editor icon too.
   if (!device || !state || !mEnable || !data || !data->lightOn)
      return;
   // A flare without a texture does not fall back to the icon; nothing is drawn.
   GFXTextureObject* texture = data->flareOn ? mFlareTexture : mIconTexture;
   if (!texture)
      return;
   const U32 now = Platform::getTickCount();
   // The unsigned subtraction survives a wrap of the tick counter: from 4294967291 to 5 gives 10
   // ms. Since the early returns above leave mLastRenderTime alone, the first draw after a gap
   // fades by the whole gap.
   const F32 dt = F32(U32(now - mLastRenderTime)) / 1000.0f;
   mLastRenderTime = now;

   // The flare modulates its texture by its colour; the icon shows its
   // texture as it is, blended by its alpha.
   F32 s;
   if (data->flareOn)
   {
      // The states set from here on are undone by popStateLog at the end, so no return may be
      // added between the two.
      fxFlare::pushQuadStates(device, false, GFXTOPModulate, GFXTOPSelectArg1);
      fxFlare::setBlendMode(device, data->blendMode, "fxLight");
      // The distance is taken from the animated position, not from the placed object, so the flare
      // changes size as the offset moves it.
      s = stepFlare((mLightPosition - state->getCameraPosition()).len(), dt);
   }
   else
   {
      fxFlare::pushQuadStates(device, false, GFXTOPSelectArg1, GFXTOPSelectArg1);
      fxFlare::setBlendMode(device, 1, "fxLight");
      // IconSize is the full width while s is half of it: a size of 1 gives corners at -0.5 and
      // 0.5.
      s = mIconSize * 0.5f;
   }
   device->setRenderState(GFXRSAlphaTestEnable, 0);
   device->setTexture(0, texture);
   // A flare that has faded out skips only the quad; the texture and states still have to be put
   // back below.
   if (s > 0.0f)
      drawBillboard(device, s);
   device->setTexture(0, nullptr);
   device->popStateLog();
}

// Into camera space at the light position with the rotation dropped: the
// quad in the x-z plane then faces the camera.
void fxLight::drawBillboard(GFXDevice* device, F32 s)
{
   const MatrixF projection = device->getProjectionMatrix();
   const MatrixF view = device->getViewMatrix();
   device->pushWorldMatrix();
   MatrixF placed = getRenderTransform();
   placed.setPosition(mLightPosition);
   MatrixF eye = view;
   // Combines view, world and placement to find where the light stands in camera space. Only the
   // position of the result is used.
   eye.mul(MatrixF(device->getWorldMatrix()).mul(placed));
   MatrixF facing;
   facing.setPosition(eye.getPosition());
   device->setWorldMatrix(facing);
   // The view is already contained in the position of facing; leaving it set on the device would
   // apply it a second time.
   device->setViewMatrix(MatrixF());
   const fxLightData& data = *mLightData;
   // The icon is drawn white. A linked flare takes the animated colour, brightness included, while
   // FlareColour ignores the animation.
   const ColorF colour = !data.flareOn ? ColorF(1, 1, 1, 1)
                         : data.linkFlare ? mAnimColour
                                          : data.flareColour;
   const Point3F corners[4] = {{-s, 0, s}, {s, 0, s}, {s, 0, -s}, {-s, 0, -s}};
   fxFlare::drawQuad(corners, colour);
   device->popWorldMatrix();
   // The world matrix has a stack, but view and projection were saved by value and must be written
   // back, or later draws would use the camera-space setup.
   device->setViewMatrix(view);
   device->setProjectionMatrix(projection);
}

// On a ghost the change stays local. On the host it is sent with the rest of the configuration,
// and unpackUpdate then restarts the animation on the clients.
void fxLight::setEnable(bool enable)
{
   mEnable = enable;
   if (!isGhost())
      markDirty(configMask);
}

// --- animation ---------------------------------------------------------------------------------------

void fxLight::initKeys()
{
   fxLightData* data = mLightData;
   if (!data)
      return;
   // Needed again whenever a key string changes, since animateLight and animateOffset use these
   // counts to decide whether a channel has keys at all.
   mRedKeys = countKeys(data->redKeys);
   mGreenKeys = countKeys(data->greenKeys);
   mBlueKeys = countKeys(data->blueKeys);
   mBrightnessKeys = countKeys(data->brightnessKeys);
   mRadiusKeys = countKeys(data->radiusKeys);
   mOffsetKeys = countKeys(data->offsetKeys);
   mRotationKeys = countKeys(data->rotationKeys);
   F32* scale = mTimeScale;
   // The red keys alone set the speed of all three colours: shorter green or blue keys hold their
   // last letter and longer ones are not played to the end. One key gives a scale of 0 and stands
   // still. A time of 0 keeps the previous scale, which is 0 on a new light.
   scale[ColourChannel] = fxKeys::timeScale(mRedKeys, data->colourTime, scale[ColourChannel]);
   scale[BrightnessChannel] =
       fxKeys::timeScale(mBrightnessKeys, data->brightnessTime, scale[BrightnessChannel]);
   scale[RadiusChannel] = fxKeys::timeScale(mRadiusKeys, data->radiusTime, scale[RadiusChannel]);
   scale[OffsetChannel] = fxKeys::timeScale(mOffsetKeys, data->offsetTime, scale[OffsetChannel]);
   scale[RotationChannel] =
       fxKeys::timeScale(mRotationKeys, data->rotationTime, scale[RotationChannel]);
}

void fxLight::resetAnimation()
{
   mAnimOffset.set(0, 0, 0);
   initKeys();
   for (F32& elapsed : mElapsed)
      elapsed = 0.0f;
   // Both clocks restart together with the elapsed times, so the next step does not count the time
   // before the reset.
   mLastAnimateTime = mLastRenderTime = Platform::getTickCount();
   fxLightData* data = mLightData;
   if (!data)
      return;
   // FarDistance is settled first because NearDistance is then measured against it. Near 40 with
   // far 30 becomes near 29.999, which keeps flareHalfSize's divisor above zero.
   if (data->farDistance < 0.0f)
      data->farDistance = 0.001f;
   if (data->nearDistance >= data->farDistance)
      data->nearDistance = data->farDistance - 0.001f;
   // The cast turns a negative mode into a very large number, so one comparison covers both ends:
   // -1 becomes 4294967295 and is replaced by 0.
   if (U32(data->blendMode) > 2)
      data->blendMode = 0;
}

void fxLight::animateColour(F32 dt)
{
   const fxLightData& data = *mLightData;
   // The channel advances even while AnimColour is off, so switching it on joins the pass in the
   // middle instead of at the first key.
   const fxKeys::KeyPosition at = fxKeys::advanceChannel(
       mElapsed[ColourChannel], data.colourTime, mTimeScale[ColourChannel], data.lerpColour, dt);
   const fxKeys::ColourKeys keys{data.redKeys, data.greenKeys, data.blueKeys, data.singleColourKeys};
   // The static colour replaces all four channels, which also overwrites a partial result when
   // only the green or blue keys are missing. After a keyed step the alpha is whatever it was
   // before.
   if (!data.animColour ||
       !fxKeys::colourFromKeys(keys, data.minColour, data.maxColour, at, mAnimColour))
      mAnimColour = data.colour;
}

void fxLight::animateOffset(F32 dt)
{
   const fxLightData& data = *mLightData;
   const fxKeys::KeyPosition at = fxKeys::advanceChannel(
       mElapsed[OffsetChannel], data.offsetTime, mTimeScale[OffsetChannel], data.lerpOffset, dt);
   mAnimOffset.set(0, 0, 0);
   // The position is taken afresh at each step because the offset is added to it below; without
   // this the light would drift further every frame. An attached light relies on updateAttachment
   // to have set it.
   if (!mAttached)
      mLightPosition = getRenderTransform().getPosition();
   if (!data.animOffsets || mOffsetKeys == 0)
      return;
   // The three axes share one key position, so the light moves on a straight line from StartOffset
   // to EndOffset. With the defaults, 1.25 s gives position 0.5, value 12.5 and x = -5 + 10 x 0.5
   // = 0.
   for (U32 i = 0; i < 3; ++i)
      mAnimOffset[i] = interpolateKey(data.offsetKeys, at.index, at.next, data.startOffset[i],
                                      data.endOffset[i], at.fraction);
   // The offset is added along the world axes; the light's own rotation does not turn it.
   mLightPosition += mAnimOffset;
}

void fxLight::animateLight()
{
   fxLightData* data = mLightData;
   const U32 now = Platform::getTickCount();
   const F32 dt = F32(U32(now - mLastAnimateTime)) / 1000.0f;
   // Updated before the datablock test, so time spent without a datablock is not added to the
   // first step after one arrives.
   mLastAnimateTime = now;
   if (!data)
      return;
   // The correction goes into the shared datablock and so reaches other lights using it. A time
   // that is not a number passes this comparison and is handled by advanceChannel.
   for (F32* time : {&data->colourTime, &data->brightnessTime, &data->radiusTime, &data->offsetTime,
                     &data->rotationTime})
      if (*time < 0.1f)
         *time = 0.1f;
   animateColour(dt);

   // Advances the channel first and only then decides whether its keys count, so a channel that is
   // switched off still keeps its place in the pass. The fallback is its static value.
   const auto step = [&](Channel channel, F32 time, bool lerp, bool anim, U32 count,
                         StringTableEntry keys, F32 min, F32 max, F32 fallback) {
      const fxKeys::KeyPosition at =
          fxKeys::advanceChannel(mElapsed[channel], time, mTimeScale[channel], lerp, dt);
      if (!anim || count == 0)
         return fallback;
      return interpolateKey(keys, at.index, at.next, min, max, at.fraction);
   };
   mAnimBrightness = step(BrightnessChannel, data->brightnessTime, data->lerpBrightness,
                          data->animBrightness, mBrightnessKeys, data->brightnessKeys,
                          data->minBrightness, data->maxBrightness, data->brightness);
   // animateColour has just written red, green and blue anew, so the factor applies once and does
   // not build up over frames. Alpha is not scaled.
   mAnimColour.red *= mAnimBrightness;
   mAnimColour.green *= mAnimBrightness;
   mAnimColour.blue *= mAnimBrightness;
   mAnimRadius = step(RadiusChannel, data->radiusTime, data->lerpRadius, data->animRadius,
                      mRadiusKeys, data->radiusKeys, data->minRadius, data->maxRadius, data->radius);
   // Rotation has no static field: with AnimRotation on but no keys it rests at MinRotation, and
   // with it off at 0.
   mAnimRotation = step(RotationChannel, data->rotationTime, data->lerpRotation, data->animRotation,
                        mRotationKeys, data->rotationKeys, data->minRotation, data->maxRotation,
                        data->animRotation ? data->minRotation : 0.0f);
   // Has to come before animateOffset, which adds the offset to the position an attachment sets.
   // The box follows last because it needs the new offset.
   if (mAttached)
      updateAttachment();
   animateOffset(dt);
   updateLightBox();
}

void fxLight::updateLightBox()
{
   const Point3F& o = mAnimOffset;
   // Spans the origin and the offset point with half a unit around both: an offset of (-5, 0, 0)
   // gives x from -5.5 to 0.5, and y and z from -0.5 to 0.5.
   mObjBox = Box3F(std::min(o.x, 0.0f) - 0.5f, std::min(o.y, 0.0f) - 0.5f,
                   std::min(o.z, 0.0f) - 0.5f, std::max(o.x, 0.0f) + 0.5f,
                   std::max(o.y, 0.0f) + 0.5f, std::max(o.z, 0.0f) + 0.5f);
   resetWorldBox();
}

// The light animates while Enable is set even when LightOn is off; it is
// only registered while LightOn is set, and never for the static lighting
// pass.
void fxLight::submitLights(LightManager* manager, bool lightingScene)
{
   // A disabled light leaves mLastAnimateTime alone, so if it is enabled again without a reset,
   // the first step covers the whole pause and advanceChannel folds it into one pass.
   if (!mEnable)
      return;
   animateLight();
   if (!manager || lightingScene || !mLightData || !mLightData->lightOn)
      return;
   // The manager receives the address of mLight, not a copy, so the values must be in place before
   // the call.
   mLight.position = mLightPosition;
   mLight.color = mAnimColour;
   mLight.radius = mAnimRadius;
   manager->registerLight(&mLight, this, false);
}

// --- network form ------------------------------------------------------------------------------------

U32 fxLight::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // The whole configuration goes under one mask bit, so a change of Enable alone also sends the
   // transform and IconSize.
   if (stream->writeFlag(mask & configMask))
   {
      stream->writeTransform(getTransform());
      writeByte(stream, mEnable);
      stream->write(mIconSize);
   }
   return remaining;
}

void fxLight::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   MatrixF transform;
   stream->readTransform(&transform);
   // Everything is read into locals first. A packet that fails the test below therefore leaves
   // Enable, IconSize and the transform as they were.
   const bool enable = readByte(stream);
   F32 iconSize = 1.0f;
   stream->read(&iconSize);
   if (stream->hasError() || !std::isfinite(iconSize) || !std::isfinite(transform.getPosition().x) ||
       !std::isfinite(transform.getPosition().y) || !std::isfinite(transform.getPosition().z))
   {
      NetConnection::setPacketError("Invalid packet: fxLight update.");
      return;
   }
   mEnable = enable;
   mIconSize = iconSize;
   setTransform(transform);
   // Runs for every configuration update, so moving or toggling the light on the host also starts
   // the ghost's animation again.
   resetAnimation();
}

// --- script methods ---------------------------------------------------------------------------------

ConsoleMethod(fxLight, setEnable, void, 3, 3, "")
{
   // The first two arguments are the method's name and the object, so the script's own argument is
   // the third.
   object->setEnable(strToBool(argv[2]));
}

ConsoleMethod(fxLight, reset, void, 2, 2, "")
{
   object->resetAnimation();
   // On the host the dirty mask carries the reset to the clients, whose unpackUpdate calls
   // resetAnimation; on a ghost the reset stays local.
   if (!object->isGhost())
      object->markDirty(fxLight::configMask);
}
