// TheoraTexture: loading a file (Ogg headers, the decoder, the bitmap and
// texture, the sound source) and releasing it.
#include "audio/audioInternal.h"
#include "audio/audioStreamSource.h"
#include "audio/theoraTexture.h"
#include "console/console.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <algorithm>
#include <cstring>

namespace
{
// Null stands for libtheora. openDecoder reads this once per file, so a change leaves a file
// already open with the decoder it has.
TheoraTexture::DecoderFactory gDecoderFactory = nullptr;
} // namespace

void TheoraTexture::setDecoderFactory(DecoderFactory factory)
{
   gDecoderFactory = factory;
}

bool TheoraTexture::setFile(const char* path, bool startPlaying, bool keepTexture,
                            const Audio::Description* description)
{
   // A thread that ended by itself still sits in mThread, and startThread would return early
   // because of it, so the playing flag alone is not enough to test.
   if (mPlaying.load() || mThread)
      stop();
   // With keepTexture, mLoaded, the bitmap and the texture survive, so createVideoBuffer is
   // skipped below. The bitmap then keeps the earlier file's size, and theoraConvertPicture writes
   // only the part both sizes share.
   if (mLoaded)
      cleanup(keepTexture);
   if (!openDecoder(path))
      return false;

   Con::printf("TheoraTexture - Loading file '%s'", path);
   // The sync layer and the Vorbis structs must exist before parseHeaders, which reads pages
   // through the one and tries packets as Vorbis headers into the others. The open flags let
   // releaseFileState undo just what has been set up so far.
   ogg_sync_init(&mSync);
   mSyncOpen = true;
   vorbis_info_init(&mVorbisInfo);
   vorbis_comment_init(&mVorbisComment);
   mVorbisInfoOpen = true;

   if (!parseHeaders())
   {
      Con::errorf("TheoraTexture::setFile - Failed to parse Ogg headers");
      releaseFileState();
      return false;
   }
   mFrameInfo = mDecoder->frameInfo();
   // The larger size is taken for each side, so a 1920x1080 picture in a 1920x1088 frame gives
   // 1920x1088. The limit is checked before the decoder or a bitmap allocates for that size; a
   // side of exactly 8192 passes.
   const U32 width = std::max(mFrameInfo.frameWidth, mFrameInfo.pictureWidth);
   const U32 height = std::max(mFrameInfo.frameHeight, mFrameInfo.pictureHeight);
   if (width == 0 || height == 0 || width > MaxFrameSide || height > MaxFrameSide)
   {
      Con::errorf("TheoraTexture::setFile - Frame size %ux%u cannot be shown.", width, height);
      releaseFileState();
      return false;
   }
   if (!mDecoder->start())
   {
      Con::errorf("TheoraTexture::setFile - The Theora decoder cannot be set up.");
      releaseFileState();
      return false;
   }
   Con::printf("   Ogg logical stream %x is Theora %dx%d %.02f fps video",
               U32(mTheoraStream.serialno), S32(mFrameInfo.frameWidth), S32(mFrameInfo.frameHeight),
               mFrameInfo.fpsDenominator
                   ? F64(mFrameInfo.fpsNumerator) / F64(mFrameInfo.fpsDenominator)
                   : 0.0);
   Con::printf("      - Frame content is %dx%d with offset (%d,%d).", S32(mFrameInfo.pictureWidth),
               S32(mFrameInfo.pictureHeight), S32(mFrameInfo.pictureX), S32(mFrameInfo.pictureY));

   if (mHasAudio)
   {
      vorbis_synthesis_init(&mVorbisDsp, &mVorbisInfo);
      vorbis_block_init(&mVorbisDsp, &mVorbisBlock);
      mVorbisSynthesisOpen = true;
      Con::printf("   Ogg logical stream %x is Vorbis %d channel %d Hz audio.",
                  U32(mVorbisStream.serialno), mVorbisInfo.channels, S32(mVorbisInfo.rate));
      // Failing to get a sound source does not fail the file: dropVorbis clears mHasAudio, so
      // getTime goes by the ticks and queuePage passes the Vorbis pages by.
      if (!createSoundSource(description))
         dropVorbis();
   }
   else
   {
      vorbis_comment_clear(&mVorbisComment);
      vorbis_info_clear(&mVorbisInfo);
      mVorbisInfoOpen = false;
   }

   if (!mLoaded)
   {
      if (!createVideoBuffer())
      {
         // releaseFileState leaves the sound source made above alone; cleanup(false) stops it
         // through finishThread.
         releaseFileState();
         cleanup(false);
         return false;
      }
      mLoaded = true;
   }
   if (startPlaying)
      startThread();
   return true;
}

bool TheoraTexture::openDecoder(const char* path)
{
   mFile = ResourceManager ? ResourceManager->openStreamByPath(path) : nullptr;
   mTimeKeeper.reset();
   if (!mFile)
   {
      Con::errorf("TheoraTexture::setFile - Theora file '%s' not found.", path);
      return false;
   }
   std::string error;
   mDecoder = gDecoderFactory ? gDecoderFactory(error) : createLibTheoraDecoder(error);
   if (!mDecoder)
   {
      Con::errorf("TheoraTexture::setFile - Cannot play '%s': %s.", path, error.c_str());
      // Only the file is open at this point, so it is closed on the spot and setFile returns
      // without releaseFileState.
      ResourceManager->closeStream(mFile);
      mFile = nullptr;
      return false;
   }
   return true;
}

// --- Ogg pages -------------------------------------------------------------------------------

// Reads the next block of the file into the sync layer: the bytes read.
U32 TheoraTexture::bufferData()
{
   char* buffer = ogg_sync_buffer(&mSync, BlockBytes);
   // The count comes from the file position, so a short last block counts just its real bytes: a
   // file of 10000 bytes gives 4096, 4096, 1808 and then 0, which the callers take as its end.
   const U32 before = mFile->getPosition();
   mFile->readBytes(BlockBytes, buffer);
   const U32 read = mFile->getPosition() - before;
   ogg_sync_wrote(&mSync, long(read));
   return read;
}

// Each stream takes only the pages of its own serial number.
void TheoraTexture::queuePage()
{
   if (mTheoraStreamOpen)
      ogg_stream_pagein(&mTheoraStream, &mPage);
   if (mHasAudio && mVorbisStreamOpen)
      ogg_stream_pagein(&mVorbisStream, &mPage);
}

// The next whole page in the sync layer, skipping bytes that begin none.
bool TheoraTexture::nextPage()
{
   int result;
   // A negative result means bytes were skipped to find a page start, and a page may still follow
   // in the buffer, so it asks again. Zero means more of the file is needed.
   while ((result = ogg_sync_pageout(&mSync, &mPage)) < 0)
   {
   }
   return result > 0;
}

bool TheoraTexture::readPage()
{
   // Buffered pages are used up before the file is read, since one block may hold several pages
   // and one page may span several blocks. A page cut off by the end of the file is not delivered.
   while (!nextPage())
      if (bufferData() == 0)
         return false;
   queuePage();
   return true;
}

// --- headers ---------------------------------------------------------------------------------

bool TheoraTexture::parseHeaders()
{
   mHasAudio = false;
   mFile->setPosition(0);
   if (!findStreams())
   {
      Con::errorf("TheoraTexture::parseHeaders - No theora stream headers found.");
      return false;
   }
   return readRemainingHeaders();
}

// The beginning pages: the first packet of each stream is tried as a Theora
// header, then as a Vorbis header. The first page that begins no stream is
// queued and ends the search.
bool TheoraTexture::findStreams()
{
   while (bufferData() > 0)
   {
      while (nextPage())
      {
         // Ogg puts the beginning pages of all streams first, so no further stream starts after
         // this page. It has already left the sync layer and would be lost if it were not queued
         // here.
         if (!ogg_page_bos(&mPage))
         {
            queuePage();
            return mTheoraStreamOpen;
         }
         ogg_stream_state test;
         ogg_stream_init(&test, ogg_page_serialno(&mPage));
         ogg_stream_pagein(&test, &mPage);
         ogg_packet packet;
         const bool gotPacket = ogg_stream_packetout(&test, &packet) == 1;
         if (gotPacket && !mTheoraStreamOpen && mDecoder->decodeHeader(packet) >= 0)
         {
            // The struct copy hands test's buffers to the member, so test is not cleared here:
            // that would free them under mTheoraStream. Its first packet is already used, which is
            // why readRemainingHeaders counts from 1.
            mTheoraStream = test;
            mTheoraStreamOpen = true;
         }
         else if (gotPacket && !mVorbisStreamOpen &&
                  vorbis_synthesis_headerin(&mVorbisInfo, &mVorbisComment, &packet) >= 0)
         {
            mVorbisStream = test;
            mVorbisStreamOpen = true;
            mHasAudio = true;
         }
         else
            ogg_stream_clear(&test);
         if (mTheoraStreamOpen && mVorbisStreamOpen)
            return true;
      }
   }
   return mTheoraStreamOpen;
}

// Two more Theora headers and, with sound, two more Vorbis headers.
bool TheoraTexture::readRemainingHeaders()
{
   // Without sound the Vorbis count starts at 3, so the loop below never touches mVorbisStream,
   // which was not set up.
   S32 theoraHeaders = 1, vorbisHeaders = mHasAudio ? 1 : 3;
   ogg_packet packet;
   for (;;)
   {
      int result;
      // Packets already queued are taken before another page is read. The loop stops at three
      // headers and leaves later packets, which may be the first frames, in the stream for
      // decodeVideoFrame.
      while (theoraHeaders < 3 && (result = ogg_stream_packetout(&mTheoraStream, &packet)) != 0)
      {
         if (result < 0)
         {
            Con::errorf("TheoraPlayer::parseHeaders - Error parsing Theora stream headers; "
                        "corrupt stream? (nothing read?)");
            return false;
         }
         if (mDecoder->decodeHeader(packet) < 0)
         {
            Con::errorf("TheoraPlayer::parseHeaders - Error parsing Theora stream headers; "
                        "corrupt stream?  (failed to decode)");
            return false;
         }
         ++theoraHeaders;
      }
      while (vorbisHeaders < 3 && (result = ogg_stream_packetout(&mVorbisStream, &packet)) != 0)
      {
         if (result < 0)
         {
            Con::errorf("Error parsing vorbis stream headers; corrupt stream? (nothing read?)");
            return false;
         }
         if (vorbis_synthesis_headerin(&mVorbisInfo, &mVorbisComment, &packet) != 0)
         {
            Con::errorf("Error parsing Vorbis stream headers; corrupt stream? "
                        "(bad synthesis_headerin)");
            return false;
         }
         ++vorbisHeaders;
      }
      if (theoraHeaders >= 3 && vorbisHeaders >= 3)
         return true;
      if (nextPage())
         queuePage();
      else if (bufferData() == 0)
      {
         Con::errorf("TheoraTexture::parseHeaders - End of file while searching for codec "
                     "headers.");
         return false;
      }
   }
}

// --- the bitmap and the sound ------------------------------------------------------------------

bool TheoraTexture::createVideoBuffer()
{
   // The picture offset shifts what is shown, not the bitmap's size. With a frame 640 wide, a
   // picture 608 wide and pictureX 16, column c shows frame column c + 16, so columns 624 to 639
   // lie outside the plane and stay black.
   const U32 width = std::max(mFrameInfo.frameWidth, mFrameInfo.pictureWidth);
   const U32 height = std::max(mFrameInfo.frameHeight, mFrameInfo.pictureHeight);
   auto bitmap = std::make_unique<GBitmap>(width, height, false, GFXFormatR8G8B8);
   // Black where no frame reaches (the bitmap's own bytes start undefined).
   std::memset(bitmap->getWritableBits(), 0, bitmap->getSurfaceSize(0));
   if (!mTexture.setFromBitmap(bitmap.get(), &GFXTheoraProfile, false))
   {
      Con::errorf("TheoraTexture::setFile - Failed to create the video texture.");
      return false;
   }
   MutexLocker lock(mLock.handle());
   mBitmap = std::move(bitmap);
   return true;
}

bool TheoraTexture::createSoundSource(const Audio::Description* description)
{
   mTimeKeeper.reset();
   Audio::Description fixed;
   fixed.mIsStreaming = true;
   fixed.mType = 1;
   mAudioHandle = alxCreateSource(description ? description : &fixed, "oggMixedStream");
   if (mAudioHandle == NULL_AUDIOHANDLE)
   {
      Con::errorf("Could not alxCreateSource for oggMixedStream.\n");
      return false;
   }
   // decodeAudio can only feed an OggMixedStreamSource, so a handle that leads to anything else is
   // given up. Clearing it keeps finishThread from stopping it again.
   if (!findStream())
   {
      alxStop(mAudioHandle);
      mAudioHandle = NULL_AUDIOHANDLE;
      Con::errorf("Could not find oggMixedStreamSource ptr.");
      return false;
   }
   return true;
}

OggMixedStreamSource* TheoraTexture::findStream() const
{
   // getTime and decodeAudio already hold this lock when they call, so it has to be re-entrant.
   // They keep it while they use the pointer, which must not outlive it.
   AudioInternal::Lock lock;
   return mAudioHandle ? dynamic_cast<OggMixedStreamSource*>(alxFindAudioStreamSource(mAudioHandle))
                       : nullptr;
}

// Plays on without sound: clocked by the tick count.
void TheoraTexture::dropVorbis()
{
   if (mVorbisSynthesisOpen)
   {
      // Taken down in the reverse order of set-up: the block rests on the dsp state and that on
      // mVorbisInfo, which is therefore cleared last.
      vorbis_block_clear(&mVorbisBlock);
      vorbis_dsp_clear(&mVorbisDsp);
      mVorbisSynthesisOpen = false;
   }
   if (mVorbisStreamOpen)
   {
      ogg_stream_clear(&mVorbisStream);
      mVorbisStreamOpen = false;
   }
   if (mVorbisInfoOpen)
   {
      vorbis_comment_clear(&mVorbisComment);
      vorbis_info_clear(&mVorbisInfo);
      mVorbisInfoOpen = false;
   }
   mHasAudio = false;
}

// --- releasing ---------------------------------------------------------------------------------

void TheoraTexture::releaseFileState()
{
   // Each step is guarded by its flag or pointer, so this works after a failure at any stage and
   // does nothing when repeated.
   dropVorbis();
   if (mTheoraStreamOpen)
   {
      ogg_stream_clear(&mTheoraStream);
      mTheoraStreamOpen = false;
   }
   mDecoder.reset();
   if (mSyncOpen)
   {
      ogg_sync_clear(&mSync);
      mSyncOpen = false;
   }
   if (mFile)
   {
      ResourceManager->closeStream(mFile);
      mFile = nullptr;
   }
}

void TheoraTexture::cleanup(bool keepTexture)
{
   // The thread uses the streams, the decoder and the file without a lock, so it must be gone
   // before they are freed. mHasAudio is tested before releaseFileState, whose dropVorbis clears
   // it.
   finishThread();
   if (mHasAudio)
      mTimeKeeper.reset();
   releaseFileState();
   if (!keepTexture)
   {
      // mLoaded falls together with the bitmap, so the next setFile makes a new one.
      mLoaded = false;
      mTexture = nullptr;
      MutexLocker lock(mLock.handle());
      mBitmap.reset();
   }
}
