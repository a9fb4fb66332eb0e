// TheoraTexture: plays an Ogg file holding a Theora video and, optionally, a
// Vorbis sound track, into a texture. setFile parses the Ogg headers on the
// calling (main) thread and makes a 24-bit bitmap and a texture of the frame
// size; a decoder thread then decodes the frames into the bitmap at their
// presentation times while it feeds the sound track into the audio layer's
// video stream (OggMixedStreamSource). With sound, the playback clock
// follows what OpenAL plays (MagicalPendrel); without, the tick count since
// the thread started.
//
// Threads: the main thread owns the object (setFile, stop, cleanup,
// refreshTexture, service, getTime); the decoder thread writes the bitmap,
// advances the clock and fills the stream's buffers. The bitmap, the clock
// and the time keeper are guarded by the texture's lock, the playing flag is
// atomic, and the stream is reached only through the audio layer's lock and
// its handle. The decoder thread never starts or stops the sound itself:
// the main thread starts it with its first buffers queued when it starts
// the thread, and stops it when it stops the video or finds the thread
// ended (service(), which the video control's draw calls every frame).
//
// State: empty -> loaded (setFile) -> playing (thread running) -> loaded and
// not playing (the file ended, or stop) -> loaded again by another setFile,
// or emptied by cleanup. A finished video keeps its last frame.
#pragma once

#include "audio/audioSource.h"
#include "audio/magicalPendrel.h"
#include "audio/theoraDecoder.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "platform/platformThread.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <atomic>
#include <memory>
#include <string>

class OggMixedStreamSource;
class Stream;

// Converts a decoded frame into a 24-bit bitmap (bytes red, green, blue):
// bitmap pixel (c, r) shows frame pixel (x0 + c, y0 + r), for c and r below
// the frame's own width and height. Luma and chroma are each read at their
// own plane's offset and stride (chroma of pixel (x, y) at (x / 2, y / 2));
// pixels whose samples lie outside a plane, or that lie outside the bitmap,
// are left as they are.
void theoraConvertPicture(const TheoraPicture& picture, U32 x0, U32 y0, GBitmap& bitmap);

class TheoraTexture
{
public:
   // The decoder thread's clock: the tick count in milliseconds and its
   // sleep. Tests give one of their own.
   class Clock
   {
   public:
      virtual ~Clock() = default;
      virtual U32 ticks();
      virtual void sleep(U32 ms);
   };

   // Makes the decoder of each file: null (with why) when none can be had.
   typedef std::unique_ptr<TheoraDecoder> (*DecoderFactory)(std::string& error);
   // Null puts libtheora back.
   static void setDecoderFactory(DecoderFactory factory);

   // Samples of the conversion area one sound buffer is filled from.
   static constexpr U32 ConversionSamples = 8192;
   // Bytes read from the file at a time.
   static constexpr U32 BlockBytes = 4096;
   // The largest frame side a texture is made for.
   static constexpr U32 MaxFrameSide = 8192;

   TheoraTexture();
   ~TheoraTexture();
   TheoraTexture(const TheoraTexture&) = delete;
   TheoraTexture& operator=(const TheoraTexture&) = delete;

   // Loads the file (through the resource manager) and starts playing it
   // when asked. keepTexture reuses the texture of an earlier file. The
   // description sets up the sound (null: a plain stream at full volume).
   bool setFile(const char* path, bool startPlaying, bool keepTexture,
                const Audio::Description* description = nullptr);
   // Ends the decoder thread (waiting for it); the file stays loaded.
   void stop();
   // The playback clock in seconds.
   F64 getTime();
   // Uploads the bitmap the decoder wrote last into the texture.
   void refreshTexture();
   // Finishes a decoder thread that has ended: waits for it and stops its
   // sound.
   void service();
   // Releases everything of the current file; keepTexture keeps the
   // texture (and the loaded state with it).
   void cleanup(bool keepTexture);

   // Runs the playback routine on the calling thread until the file ends
   // (for tools and fuzzing; a sound track plays silent and unclocked).
   void runPlayback();

   bool isLoaded() const { return mLoaded; }
   bool isPlaying() const { return mPlaying.load(); }
   bool hasAudio() const { return mHasAudio; }
   AUDIOHANDLE getAudioHandle() const { return mAudioHandle; }
   GFXTexHandle& getTexture() { return mTexture; }
   // The decoder's bitmap; read it only while not playing.
   const GBitmap* getBitmap() const { return mBitmap.get(); }
   // The clock of the next decoder thread (null: the system's); the caller
   // keeps it alive.
   void setClock(Clock* clock) { mClock = clock ? clock : &mSystemClock; }

private:
   static S32 playbackEntry(void* texture);

   // --- headers (theoraTextureFile.cpp) ---
   bool openDecoder(const char* path);
   bool parseHeaders();
   bool findStreams();
   bool readRemainingHeaders();
   void releaseFileState();
   U32 bufferData();
   void queuePage();
   bool readPage();
   bool nextPage();
   bool createVideoBuffer();
   bool createSoundSource(const Audio::Description* description);
   void dropVorbis();

   // --- playback (theoraTexture.cpp) ---
   void playback(bool withSound);
   bool decodeVideoFrame(F64 lastShown, F64& frameTime);
   bool decodeAudio();
   bool fillBuffer(ALuint buffer);
   void convertFrame();
   void waitUntil(F64 frameTime);
   void startThread();
   void finishThread();
   OggMixedStreamSource* findStream() const;

   std::unique_ptr<Thread> mThread;
   ogg_sync_state mSync;
   ogg_page mPage;
   ogg_stream_state mTheoraStream;
   ogg_stream_state mVorbisStream;
   std::unique_ptr<TheoraDecoder> mDecoder;
   TheoraFrameInfo mFrameInfo;
   vorbis_info mVorbisInfo;
   vorbis_comment mVorbisComment;
   vorbis_dsp_state mVorbisDsp;
   vorbis_block mVorbisBlock;
   Stream* mFile = nullptr;
   bool mLoaded = false;
   std::atomic<bool> mPlaying{false};
   bool mHasAudio = false;
   AUDIOHANDLE mAudioHandle = NULL_AUDIOHANDLE;
   F64 mAudioTime = 0.0;
   U32 mStartTick = 0;
   MagicalPendrel mTimeKeeper;
   std::unique_ptr<GBitmap> mBitmap;
   GFXTexHandle mTexture;

   // What of the file's state exists, so that each piece is freed once.
   bool mSyncOpen = false;
   bool mTheoraStreamOpen = false;
   bool mVorbisStreamOpen = false;
   bool mVorbisInfoOpen = false;
   bool mVorbisSynthesisOpen = false;

   InPlaceMutex mLock;           // the bitmap, the clock and the time keeper
   bool mThreadHasSound = false; // sound is left to decode when the thread starts
   Clock mSystemClock;
   Clock* mClock = &mSystemClock;
};
