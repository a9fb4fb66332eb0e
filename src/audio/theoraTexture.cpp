// TheoraTexture: the decoder thread (frames at their times, the sound
// track's buffers), the YUV conversion, the clock, and the hand-over between
// the decoder thread and the main thread.
#include "audio/theoraTexture.h"

#include "audio/audioInternal.h"
#include "audio/audioStreamSource.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// --- YUV to RGB ----------------------------------------------------------------------------------
namespace
{
// Integer forms of the BT.601 conversion, each divided by 256 with an
// arithmetic shift, and a clamp over every sum they can make.
struct YuvTables
{
   S32 y[256], vToRed[256], vToGreen[256], uToGreen[256], uToBlue[256];
   U8 clamp[1024]; // index n + 384 for n in -384..639

   YuvTables()
   {
      for (S32 i = 0; i < 256; ++i)
      {
         y[i] = (298 * i - 4768) >> 8;
         vToRed[i] = (409 * i - 52224) >> 8;
         vToGreen[i] = (208 * i - 26496) >> 8;
         uToGreen[i] = (100 * i - 12672) >> 8;
         uToBlue[i] = (516 * i - 65920) >> 8;
      }
      for (S32 n = -384; n < 640; ++n)
         clamp[n + 384] = U8(n < 1 ? 0 : n > 255 ? 255 : n);
   }
   U8 clamped(S32 n) const { return clamp[std::clamp(n, -384, 639) + 384]; }
};

const YuvTables& yuvTables()
{
   static const YuvTables tables;
   return tables;
}

// trunc(x * 32767) within the 16-bit range (a damaged packet may decode
// to anything, not a number included).
S16 toSample(float x)
{
   const float scaled = x * 32767.0f;
   if (!(scaled > -32768.0f))
      return -32768;
   if (!(scaled < 32767.0f))
      return 32767;
   return S16(scaled);
}

bool inside(const TheoraPlane& plane, U32 x, U32 y)
{
   return plane.data && x < U32(std::max(plane.width, 0)) && y < U32(std::max(plane.height, 0));
}

U8 sample(const TheoraPlane& plane, U32 x, U32 y)
{
   return plane.data[ptrdiff_t(y) * plane.stride + ptrdiff_t(x)];
}
} // namespace

void theoraConvertPicture(const TheoraPicture& picture, U32 x0, U32 y0, GBitmap& bitmap)
{
   const YuvTables& t = yuvTables();
   const U32 width = std::min(U32(std::max(picture.y.width, 0)), bitmap.getWidth());
   const U32 height = std::min(U32(std::max(picture.y.height, 0)), bitmap.getHeight());
   for (U32 r = 0; r < height; ++r)
   {
      const U32 fy = y0 + r;
      U8* out = bitmap.getAddress(0, r);
      for (U32 c = 0; c < width; ++c, out += 3)
      {
         const U32 fx = x0 + c;
         if (!inside(picture.y, fx, fy) || !inside(picture.u, fx / 2, fy / 2) ||
             !inside(picture.v, fx / 2, fy / 2))
            continue;
         const S32 luma = t.y[sample(picture.y, fx, fy)];
         const U8 u = sample(picture.u, fx / 2, fy / 2), v = sample(picture.v, fx / 2, fy / 2);
         out[0] = t.clamped(luma + t.vToRed[v]);
         out[1] = t.clamped(luma - (t.vToGreen[v] + t.uToGreen[u]));
         out[2] = t.clamped(luma + t.uToBlue[u]);
      }
   }
}

// --- life --------------------------------------------------------------------------------------

U32 TheoraTexture::Clock::ticks()
{
   return Platform::getTickCount();
}

void TheoraTexture::Clock::sleep(U32 ms)
{
   Platform::sleep(ms);
}

TheoraTexture::TheoraTexture()
{
   std::memset(&mPage, 0, sizeof(mPage));
}

TheoraTexture::~TheoraTexture()
{
   cleanup(false);
}

void TheoraTexture::startThread()
{
   if (!mLoaded || mPlaying.load() || mThread)
      return;
   // The sound starts here, on the main thread, with its first buffers
   // queued: a source started empty would stop at once, and one not started
   // before the audio layer's next update would be dropped.
   {
      MutexLocker lock(mLock.handle());
      mAudioTime = 0.0;
   }
   mStartTick = mClock->ticks();
   bool moreSound = mHasAudio;
   if (mHasAudio)
   {
      moreSound = decodeAudio();
      alxPlay(mAudioHandle);
   }
   // Set before the thread runs, so that a stop right after start is seen.
   mPlaying = true;
   mThreadHasSound = moreSound;
   mThread = std::make_unique<Thread>(&TheoraTexture::playbackEntry, this, true);
}

S32 TheoraTexture::playbackEntry(void* texture)
{
   TheoraTexture* self = static_cast<TheoraTexture*>(texture);
   self->playback(self->mThreadHasSound);
   return 0;
}

void TheoraTexture::stop()
{
   finishThread();
}

// Asks the thread to end, waits for it, and stops its sound.
void TheoraTexture::finishThread()
{
   mPlaying = false;
   mThread.reset();
   if (mAudioHandle != NULL_AUDIOHANDLE)
   {
      alxStop(mAudioHandle);
      mAudioHandle = NULL_AUDIOHANDLE;
      MutexLocker lock(mLock.handle());
      mTimeKeeper.reset();
   }
}

void TheoraTexture::service()
{
   if (!mPlaying.load() && mThread)
      finishThread();
}

void TheoraTexture::refreshTexture()
{
   service();
   if (!mTexture)
      return;
   MutexLocker lock(mLock.handle());
   GBitmap* kept = mTexture.getBitmap();
   if (mBitmap && kept && kept->getWidth() == mBitmap->getWidth() &&
       kept->getHeight() == mBitmap->getHeight())
      std::memcpy(kept->getWritableBits(), mBitmap->getBits(), mBitmap->getSurfaceSize(0));
   mTexture.refresh();
}

// --- the clock ---------------------------------------------------------------------------------

F64 TheoraTexture::getTime()
{
   if (!mHasAudio)
      return F64(U32(mClock->ticks() - mStartTick)) * 0.001;
   ALuint buffer = 0;
   {
      AudioInternal::Lock audio;
      if (OggMixedStreamSource* stream = findStream())
         buffer = stream->getPlayingBuffer();
   }
   MutexLocker lock(mLock.handle());
   if (buffer != 0)
      mAudioTime += mTimeKeeper.advancetime(buffer);
   return mAudioTime;
}

// --- the decoder thread ------------------------------------------------------------------------

void TheoraTexture::runPlayback()
{
   if (!mLoaded || mPlaying.load() || mThread)
      return;
   mPlaying = true;
   mAudioTime = 0.0;
   mStartTick = mClock->ticks();
   playback(false);
   mPlaying = false;
}

void TheoraTexture::playback(bool withSound)
{
   bool localAudio = withSound;
   F64 lastShown = 0.0;
   bool videoGoing = true, haveFrame = false;
   while (mPlaying.load())
   {
      if (localAudio)
         localAudio = decodeAudio();
      F64 frameTime = 0.0;
      if (videoGoing && decodeVideoFrame(lastShown, frameTime))
         haveFrame = true;
      else if (!localAudio)
         break;
      else
         videoGoing = false;
      if (videoGoing)
         waitUntil(frameTime);
      else
         mClock->sleep(2); // the sound goes on after the last frame
      if (haveFrame)
         convertFrame();
      lastShown = getTime();
   }
   mPlaying = false;
}

void TheoraTexture::waitUntil(F64 frameTime)
{
   for (U32 i = 0; i < 500 && mPlaying.load() && frameTime > getTime(); ++i)
      mClock->sleep(2);
}

bool TheoraTexture::decodeVideoFrame(F64 lastShown, F64& frameTime)
{
   for (;;)
   {
      ogg_packet packet;
      int result;
      while ((result = ogg_stream_packetout(&mTheoraStream, &packet)) == 0)
         if (!readPage())
            return false;
      if (result < 0)
         continue; // a gap in the stream
      mDecoder->decodePacket(packet);
      frameTime = mDecoder->frameTime();
      const F64 now = getTime();
      if (frameTime >= now || now - lastShown >= 1.0)
         return true;
   }
}

void TheoraTexture::convertFrame()
{
   TheoraPicture picture;
   if (!mDecoder->picture(picture))
      return;
   MutexLocker lock(mLock.handle());
   if (mBitmap)
      theoraConvertPicture(picture, mFrameInfo.pictureX, mFrameInfo.pictureY, *mBitmap);
}

// Fills every buffer the stream has free; false once the file has ended.
bool TheoraTexture::decodeAudio()
{
   for (;;)
   {
      ALuint buffer = 0;
      {
         AudioInternal::Lock audio;
         if (OggMixedStreamSource* stream = findStream())
            buffer = stream->takeBuffer();
      }
      if (buffer == 0)
         return true;
      if (!fillBuffer(buffer))
         return false;
      AudioInternal::Lock audio;
      if (OggMixedStreamSource* stream = findStream())
         stream->queueBuffer(buffer);
   }
}

bool TheoraTexture::fillBuffer(ALuint buffer)
{
   float** pcm = nullptr;
   int frames;
   while ((frames = vorbis_synthesis_pcmout(&mVorbisDsp, &pcm)) <= 0)
   {
      ogg_packet packet;
      const int result = ogg_stream_packetout(&mVorbisStream, &packet);
      if (result > 0)
      {
         if (vorbis_synthesis(&mVorbisBlock, &packet) == 0)
            vorbis_synthesis_blockin(&mVorbisDsp, &mVorbisBlock);
      }
      else if (result == 0 && !readPage())
         return false;
   }
   const S32 channels = std::max(mVorbisInfo.channels, 1);
   const S32 count = std::min(frames, S32(ConversionSamples) / channels);
   S16 area[ConversionSamples];
   for (S32 f = 0; f < count; ++f)
      for (S32 c = 0; c < channels; ++c)
      {
         area[f * channels + c] = toSample(pcm[c][f]);
      }
   vorbis_synthesis_read(&mVorbisDsp, count);
   const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
   OpenAL::alBufferData(buffer, format, area, ALsizei(count * channels * 2),
                        ALsizei(mVorbisInfo.rate));
   MutexLocker lock(mLock.handle());
   mTimeKeeper.addBuffer(buffer, F64(count) / F64(std::max(mVorbisInfo.rate, 1L)));
   return true;
}
