// The video tests' stand-in decoder and clock.
//
// StandInTheora reads the Theora identification header as the format lays
// it out (frame and picture sizes, frame rate), takes any comment and setup
// header, and "decodes" the test's frame packets (0x00, kind, 32-bit seed;
// tests/audio/makeTheoraFiles.py writes them) into 4:2:0 planes whose rows
// are wider than the frame (luma stride 96 for 80 pixels, chroma 56 for 40),
// each plane a heap block of exactly stride x rows bytes, so that a read past
// a plane is caught by AddressSanitizer. Kind 0 draws four vertical colour
// bars over the picture (red, green, blue, white; black around it), kind 1
// noise. Frame n (from 0) ends at (n + 1) / fps seconds.
//
// VideoClock stands in for the decoder thread's tick count and sleep: a
// sleep advances the ticks and, when asked, mixes as many milliseconds of
// the loopback audio device, so that sound plays exactly as the thread waits.
#pragma once

#include "audio/theoraDecoder.h"
#include "audio/theoraTexture.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace StandInVideo
{
// A frame the texture converted: its index and the clock it read then.
struct Shown
{
   U32 frame;
   F64 clock;    // the texture's getTime
   F64 rendered; // seconds of sound mixed by then
};

struct Planes
{
   S32 width = 0, height = 0, yStride = 0, cStride = 0;
   std::vector<U8> y, u, v;
};

// What the stand-in saw, and how the test wants it to behave.
struct State
{
   std::mutex lock;
   std::vector<Shown> shown;
   U32 decoded = 0;
   U32 costMs = 0; // clock time each frame packet costs
   std::function<F64()> clock;
   std::function<F64()> rendered;
   Planes last; // the planes of the frame converted last
   TheoraTexture::Clock* sleeper = nullptr;
};

inline State& state()
{
   static State s;
   return s;
}

inline void reset()
{
   State& s = state();
   std::lock_guard<std::mutex> guard(s.lock);
   s.shown.clear();
   s.decoded = 0;
   s.costMs = 0;
   s.clock = nullptr;
   s.rendered = nullptr;
   s.last = Planes();
   s.sleeper = nullptr;
}

// Bits of a packet read from the most significant end.
class BitReader
{
public:
   BitReader(const U8* data, size_t size) : mData(data), mSize(size) {}
   U32 get(U32 bits)
   {
      U32 value = 0;
      for (U32 i = 0; i < bits; ++i, ++mAt)
      {
         const U32 bit = mAt / 8 < mSize ? (mData[mAt / 8] >> (7 - mAt % 8)) & 1 : 0;
         value = (value << 1) | bit;
      }
      return value;
   }

private:
   const U8* mData;
   size_t mSize;
   size_t mAt = 0;
};

// Y, U, V of the bars (BT.601, studio range) and of the black around them.
constexpr U8 kBars[4][3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}};
constexpr U8 kBlack[3] = {16, 128, 128};

inline Planes makePlanes(const TheoraFrameInfo& info, U32 kind, U32 seed)
{
   Planes p;
   p.width = S32(info.frameWidth);
   p.height = S32(info.frameHeight);
   p.yStride = p.width + 16;
   p.cStride = p.width / 2 + 16;
   p.y.assign(size_t(p.yStride) * p.height, 0);
   p.u.assign(size_t(p.cStride) * (p.height / 2), 0);
   p.v.assign(size_t(p.cStride) * (p.height / 2), 0);
   U32 noise = seed;
   auto next = [&noise]
   {
      noise = noise * 1103515245u + 12345u;
      return U8(noise >> 16);
   };
   auto colourAt = [&](S32 x, S32 y) -> const U8*
   {
      const S32 px = x - S32(info.pictureX), py = y - S32(info.pictureY);
      if (px < 0 || py < 0 || px >= S32(info.pictureWidth) || py >= S32(info.pictureHeight))
         return kBlack;
      return kBars[std::min<S32>(3, px * 4 / S32(info.pictureWidth))];
   };
   for (S32 y = 0; y < p.height; ++y)
      for (S32 x = 0; x < p.width; ++x)
         p.y[size_t(y) * p.yStride + x] = kind ? next() : colourAt(x, y)[0];
   for (S32 y = 0; y < p.height / 2; ++y)
      for (S32 x = 0; x < p.width / 2; ++x)
      {
         p.u[size_t(y) * p.cStride + x] = kind ? next() : colourAt(2 * x, 2 * y)[1];
         p.v[size_t(y) * p.cStride + x] = kind ? next() : colourAt(2 * x, 2 * y)[2];
      }
   return p;
}

class StandInTheora : public TheoraDecoder
{
public:
   int decodeHeader(ogg_packet& packet) override
   {
      const U8* d = packet.packet;
      if (packet.bytes < 7 || std::memcmp(d + 1, "theora", 6) != 0 || d[0] != 0x80 + mHeaders)
         return -1;
      if (d[0] == 0x80)
      {
         if (packet.bytes < 42)
            return -1;
         BitReader bits(d + 7, size_t(packet.bytes) - 7);
         bits.get(24); // version
         mInfo.frameWidth = bits.get(16) * 16;
         mInfo.frameHeight = bits.get(16) * 16;
         mInfo.pictureWidth = bits.get(24);
         mInfo.pictureHeight = bits.get(24);
         mInfo.pictureX = bits.get(8);
         mInfo.pictureY = bits.get(8);
         mInfo.fpsNumerator = bits.get(32);
         mInfo.fpsDenominator = bits.get(32);
      }
      ++mHeaders;
      return 0;
   }
   TheoraFrameInfo frameInfo() const override { return mInfo; }
   bool start() override { return mHeaders == 3; }
   int decodePacket(ogg_packet& packet) override
   {
      if (packet.bytes < 6 || packet.packet[0] != 0)
         return -1;
      U32 seed;
      std::memcpy(&seed, packet.packet + 2, 4);
      mPlanes = makePlanes(mInfo, packet.packet[1], seed);
      ++mFrame;
      State& s = state();
      TheoraTexture::Clock* sleeper;
      U32 cost;
      {
         std::lock_guard<std::mutex> guard(s.lock);
         ++s.decoded;
         sleeper = s.sleeper;
         cost = s.costMs;
      }
      if (sleeper && cost)
         sleeper->sleep(cost);
      return 0;
   }
   bool picture(TheoraPicture& out) override
   {
      if (mFrame == 0)
         return false;
      out.y = {mPlanes.y.data(), mPlanes.width, mPlanes.height, mPlanes.yStride};
      out.u = {mPlanes.u.data(), mPlanes.width / 2, mPlanes.height / 2, mPlanes.cStride};
      out.v = {mPlanes.v.data(), mPlanes.width / 2, mPlanes.height / 2, mPlanes.cStride};
      State& s = state();
      std::function<F64()> clock, rendered;
      {
         std::lock_guard<std::mutex> guard(s.lock);
         clock = s.clock;
         rendered = s.rendered;
         s.last = mPlanes;
      }
      const F64 now = clock ? clock() : 0.0;
      const F64 heard = rendered ? rendered() : 0.0;
      std::lock_guard<std::mutex> guard(s.lock);
      s.shown.push_back({mFrame - 1, now, heard});
      return true;
   }
   double frameTime() override
   {
      return mInfo.fpsNumerator ? F64(mFrame) * mInfo.fpsDenominator / mInfo.fpsNumerator : 0.0;
   }

private:
   TheoraFrameInfo mInfo;
   U32 mHeaders = 0;
   U32 mFrame = 0; // frames decoded
   Planes mPlanes;
};

inline std::unique_ptr<TheoraDecoder> create(std::string&)
{
   return std::make_unique<StandInTheora>();
}
} // namespace StandInVideo

// Ticks that move only when the decoder thread sleeps; with mix set, each
// sleep also mixes that long of the current OpenAL context's loopback device.
class VideoClock : public TheoraTexture::Clock
{
public:
   explicit VideoClock(std::function<void(U32 frames)> mix = nullptr) : mMix(std::move(mix)) {}
   U32 ticks() override { return mTicks.load(); }
   void sleep(U32 ms) override
   {
      mTicks += ms;
      if (!mMix)
         return;
      const U64 target = U64(mTicks.load()) * MixRate / 1000;
      const U64 frames = target - mMixed.load();
      mMix(U32(frames));
      mMixed += frames;
   }
   F64 mixedSeconds() const { return F64(mMixed.load()) / MixRate; }

   static constexpr U32 MixRate = 44100;

private:
   std::atomic<U32> mTicks{0};
   std::atomic<U64> mMixed{0};
   std::function<void(U32)> mMix;
};
