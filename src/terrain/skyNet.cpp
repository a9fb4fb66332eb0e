// Sky: the ghost update and the script methods.
//
// Update blocks, in order (a flag opens each):
//   1 init: materialList, fog colour rgb, fog volume count (at most 3),
//     useSkyTextures, renderBottomTexture (bytes), solid colour rgb, flag
//     noRenderBans, renderBanOffsetHeight, per volume: distance, lowest,
//     highest, colour rgb, storm byte; per cloud layer (3): texture name,
//     height fraction, speed; wind xyz; s32 storm volume; flag storm under
//     way [start %, duration, u32 state, u32 elapsed ms, target %]
//   2 clouds shown: byte          3 fog storm shown (not with init): byte
//   4 visibility: visibleDistance, fogDistance
//   5 cloud storm: u32 state, duration
//   6 fog storm (not with init): target %, duration, s32 storm volume
//   7 real fog: u32 show, max, min, speed
//   8 wind: xyz                    9 glow: flag skyGlow [colour rgb]
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "platform/platformString.h"
#include "sim/net/netConnection.h"
#include "terrain/sky.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace
{
void writeRGB(BitStream* stream, const ColorF& color)
{
   stream->write(color.red);
   stream->write(color.green);
   stream->write(color.blue);
}

// Reads the host's floats. A value that is not finite (it would make the
// fog NaN) is refused: the destination keeps what it held, and the reader
// remembers the refusal, so that a block starting something can be dropped.
class FloatReader
{
public:
   explicit FloatReader(BitStream* stream) : mStream(stream) {}
   void operator()(F32* value)
   {
      F32 read = 0.0f;
      mStream->read(&read);
      if (std::isfinite(read))
         *value = read;
      else
         mRefused = true;
   }
   void rgb(ColorF& color)
   {
      (*this)(&color.red);
      (*this)(&color.green);
      (*this)(&color.blue);
   }
   void point(Point3F& p)
   {
      (*this)(&p.x);
      (*this)(&p.y);
      (*this)(&p.z);
   }
   // Whether a value was refused since the last call; reports it.
   bool refused(const char* what)
   {
      if (mRefused)
         Con::errorf("Sky::unpackUpdate: refused a value that is not finite in the %s", what);
      return std::exchange(mRefused, false);
   }

private:
   BitStream* mStream;
   bool mRefused = false;
};
void writeByte(BitStream* stream, bool value)
{
   stream->write(U8(value ? 1 : 0));
}
bool readByte(BitStream* stream)
{
   U8 value = 0;
   stream->read(&value);
   return value != 0;
}
} // namespace

U32 Sky::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   Parent::packUpdate(connection, mask, stream);
   const U32 now = Sim::getCurrentTime();
   if (stream->writeFlag(mask & InitMask))
   {
      stream->writeString(mMaterialListName ? mMaterialListName : "");
      writeRGB(stream, mFogColor);
      stream->write(mNumFogVolumes);
      writeByte(stream, mSkyTexturesOn);
      writeByte(stream, mRenderBoxBottom);
      writeRGB(stream, mSolidFillColor);
      stream->writeFlag(mNoRenderBans);
      stream->write(mBanOffsetHeight);
      for (U32 i = 0; i < mNumFogVolumes; ++i)
      {
         stream->write(mFogVolumes[i].visibleDistance);
         stream->write(mFogVolumes[i].minHeight);
         stream->write(mFogVolumes[i].maxHeight);
         writeRGB(stream, mFogVolumes[i].color);
         writeByte(stream, mFogStormFlags[i]);
      }
      for (U32 i = 0; i < MaxCloudLayers; ++i)
      {
         stream->writeString(mCloudText[i]);
         stream->write(mCloudHeightPer[i]);
         stream->write(mCloudSpeed[i]);
      }
      stream->write(mWindVelocity.x);
      stream->write(mWindVelocity.y);
      stream->write(mWindVelocity.z);
      stream->write(mFogStorm.fogVolume);
      const U32 elapsed = now - mFogStorm.startTime;
      if (stream->writeFlag(mFogStorm.time > F32(elapsed) / 1000.0f))
      {
         Con::printf("WRITE OFFSET: %f", F32(elapsed) / 32.0f);
         stream->write(mFogStorm.startPercentage);
         stream->write(mFogStorm.time);
         stream->write(mFogStorm.state);
         stream->write(elapsed);
         stream->write(mFogStorm.endPercentage);
      }
   }
   if (stream->writeFlag(mask & StormCloudsOnMask))
      writeByte(stream, mStormCloudsOn);
   if (stream->writeFlag((mask & StormFogOnMask) && !(mask & InitMask)))
      writeByte(stream, mStormFogOn);
   if (stream->writeFlag(mask & VisibilityMask))
   {
      stream->write(mVisibleDistance);
      stream->write(mFogDistance);
   }
   if (stream->writeFlag(mask & StormCloudMask))
   {
      stream->write(mStormCloudState);
      stream->write(mStormCloudDuration);
   }
   if (stream->writeFlag((mask & StormFogMask) && !(mask & InitMask)))
   {
      stream->write(mFogStorm.endPercentage);
      stream->write(mFogStorm.time);
      stream->write(mFogStorm.fogVolume);
      mFogStorm.startTime = now;
   }
   if (stream->writeFlag(mask & StormRealFogMask))
   {
      stream->write(mRealFog.show);
      stream->write(mRealFog.max);
      stream->write(mRealFog.min);
      stream->write(mRealFog.speed);
   }
   if (stream->writeFlag(mask & WindMask))
   {
      stream->write(mWindVelocity.x);
      stream->write(mWindVelocity.y);
      stream->write(mWindVelocity.z);
   }
   if (stream->writeFlag(mask & SkyGlowMask) && stream->writeFlag(mSkyGlow))
      writeRGB(stream, mSkyGlowColor);
   return 0;
}

// Values that are not finite keep what the sky held; a storm under way
// with one is not taken over.
void Sky::readInitBlock(BitStream* stream)
{
   FloatReader read(stream);
   char text[256];
   stream->readString(text);
   const StringTableEntry materialList = StringTable::insert(text);
   ColorF fogColor = mFogColor;
   read.rgb(fogColor);
   U32 count = 0;
   stream->read(&count);
   if (stream->hasError())
      return;
   if (count > MaxFogVolumes)
   {
      NetConnection::setPacketError("Invalid packet Sky::unpackUpdate(): %u fog volumes", count);
      return;
   }
   const bool skyTextures = readByte(stream);
   const bool renderBottom = readByte(stream);
   ColorF solid = mSolidFillColor;
   read.rgb(solid);
   const bool noBans = stream->readFlag();
   F32 banOffset = mBanOffsetHeight;
   read(&banOffset);
   FogVolume volumes[MaxFogVolumes];
   bool stormFlags[MaxFogVolumes] = {};
   for (U32 i = 0; i < MaxFogVolumes; ++i)
      volumes[i] = mFogVolumes[i];
   for (U32 i = 0; i < count; ++i)
   {
      read(&volumes[i].visibleDistance);
      read(&volumes[i].minHeight);
      read(&volumes[i].maxHeight);
      read.rgb(volumes[i].color);
      stormFlags[i] = readByte(stream);
   }
   StringTableEntry cloudText[MaxCloudLayers];
   F32 heights[MaxCloudLayers], speeds[MaxCloudLayers];
   for (U32 i = 0; i < MaxCloudLayers; ++i)
   {
      stream->readString(text);
      cloudText[i] = StringTable::insert(text);
      heights[i] = mCloudHeightPer[i];
      speeds[i] = mCloudSpeed[i];
      read(&heights[i]);
      read(&speeds[i]);
   }
   Point3F wind = mWindVelocity;
   read.point(wind);
   S32 stormVolume = -1;
   stream->read(&stormVolume);
   read.refused("sky's set-up");
   bool stormUnderWay = stream->readFlag();
   F32 startPercentage = 0.0f, duration = 0.0f, target = 0.0f;
   U32 state = 0, elapsed = 0;
   if (stormUnderWay)
   {
      read(&startPercentage);
      read(&duration);
      stream->read(&state);
      stream->read(&elapsed);
      read(&target);
      stormUnderWay = !read.refused("fog storm under way");
   }
   if (stream->hasError())
      return;

   mMaterialListName = materialList;
   mFogColor = fogColor;
   mNumFogVolumes = count;
   mSkyTexturesOn = skyTextures;
   mRenderBoxBottom = renderBottom;
   mSolidFillColor = solid;
   mNoRenderBans = noBans;
   mBanOffsetHeight = banOffset;
   for (U32 i = 0; i < MaxFogVolumes; ++i)
   {
      mFogVolumes[i] = volumes[i];
      mFogStormFlags[i] = i < count && stormFlags[i];
      mFogVolumeStorms[i].active = mFogStormFlags[i];
   }
   for (U32 i = 0; i < MaxCloudLayers; ++i)
   {
      mCloudText[i] = cloudText[i];
      mCloudHeightPer[i] = heights[i];
      mCloudSpeed[i] = speeds[i];
   }
   // A list arriving for a sky already added is loaded now; a new ghost
   // loads it when it is added.
   if (isProperlyAdded())
      loadDml();
   storeWind(wind);
   mFogStorm.fogVolume = stormVolume;
   updateGeometry();
   if (stormUnderWay && duration != 0.0f)
      takeOverFogStorm(startPercentage, duration, state, elapsed, target);
}

// The blocks after the set-up: a value that is not finite keeps what the
// sky held, and a storm, real fog or wind block holding one is dropped.
void Sky::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      readInitBlock(stream);
      if (stream->hasError())
         return;
   }
   if (stream->readFlag())
      mStormCloudsOn = readByte(stream);
   if (stream->readFlag())
   {
      mStormFogOn = readByte(stream);
      if (!mStormFogOn)
      {
         for (U32 i = 0; i < MaxFogVolumes; ++i)
            if (mFogVolumeStorms[i].active)
               mFogVolumes[i].percentage = 0.0f;
         mFogVolumesChanged = true;
      }
   }
   FloatReader read(stream);
   if (stream->readFlag())
   {
      read(&mVisibleDistance);
      read(&mFogDistance);
      read.refused("visible distances");
      updateGeometry();
   }
   if (stream->readFlag())
   {
      U32 state = 0;
      F32 duration = 0.0f;
      stream->read(&state);
      read(&duration);
      const bool refused = read.refused("cloud storm");
      if (!refused && !stream->hasError())
      {
         mStormCloudState = state;
         mStormCloudDuration = duration;
         if (duration > 0.0f)
            startStormClouds();
      }
   }
   if (stream->readFlag())
   {
      F32 target = 0.0f, duration = 0.0f;
      S32 volume = -1;
      read(&target);
      read(&duration);
      stream->read(&volume);
      if (stream->hasError())
         return;
      if (!read.refused("fog storm"))
      {
         mFogStorm.endPercentage = target;
         mFogStorm.time = duration;
         mFogStorm.fogVolume = volume;
         if (duration != 0.0f)
         {
            mFogStorm.lastTime = Sim::getCurrentTime();
            mFogStorm.timed = true;
            startStormFog();
         }
      }
   }
   if (stream->readFlag())
   {
      RealFog fog;
      stream->read(&fog.show);
      read(&fog.max);
      read(&fog.min);
      read(&fog.speed);
      if (stream->hasError())
         return;
      if (!read.refused("real fog"))
         setUpRealFog(fog);
   }
   if (stream->readFlag())
   {
      Point3F wind = mWindVelocity;
      read.point(wind);
      const bool refused = read.refused("wind");
      if (!refused && !stream->hasError())
         storeWind(wind);
   }
   if (stream->readFlag())
   {
      mSkyGlow = stream->readFlag();
      if (mSkyGlow)
         read.rgb(mSkyGlowColor);
      read.refused("glow colour");
   }
}

// --- script methods -------------------------------------------------------------------------

ConsoleMethod(Sky, getWindVelocity, const char*, 2, 2, "")
{
   char* buffer = Con::getReturnBuffer(128);
   const Point3F& wind = object->getWindVelocity();
   std::snprintf(buffer, 128, "%f %f %f", wind.x, wind.y, wind.z);
   return buffer;
}

ConsoleMethod(Sky, setWindVelocity, void, 5, 5, "")
{
   object->setWindVelocity(Point3F(strToFloat(argv[2]), strToFloat(argv[3]), strToFloat(argv[4])));
}

ConsoleMethod(Sky, stormClouds, void, 4, 4, "")
{
   object->setStormClouds(strToInt(argv[2]) != 0, strToFloat(argv[3]));
}

ConsoleMethod(Sky, stormFog, void, 4, 4, "")
{
   object->setStormFog(strToFloat(argv[2]), strToFloat(argv[3]));
}

ConsoleMethod(Sky, realFog, void, 6, 6, "")
{
   object->setRealFog(strToInt(argv[2]) != 0, strToFloat(argv[3]), strToFloat(argv[4]), strToFloat(argv[5]));
}

ConsoleMethod(Sky, stormCloudsShow, void, 3, 3, "")
{
   object->setStormCloudsShow(strToBool(argv[2]));
}

ConsoleMethod(Sky, stormFogShow, void, 3, 3, "")
{
   object->setStormFogShow(strToBool(argv[2]));
}
