// The two file streams: WAV read straight from its "data" chunk (found by
// walking the chunks, as whole-file reading does), and Ogg Vorbis decoded by
// the reader of vorbisFile.h. Both read through the resource manager, so a
// streamed file may lie in a zip archive of the mod paths.
#include "audio/audioStreamSource.h"

#include "audio/wavFile.h"
#include "console/console.h"
#include "core/resManager.h"
#include "core/stream.h"

#include <algorithm>

namespace
{
constexpr U32 kWavPieceBytes = 32768;
constexpr U32 kVorbisPieceBytes = 65536;

void closeResourceStream(Stream*& stream)
{
   if (stream && ResourceManager)
      ResourceManager->closeStream(stream);
   stream = nullptr;
}

Stream* openResourceStream(const char* fileName)
{
   return ResourceManager ? ResourceManager->openStreamByPath(fileName) : nullptr;
}
} // namespace

// --- WAV -------------------------------------------------------------------------------------

WavStreamSource::WavStreamSource(const char* fileName) : FileStreamSource(fileName, kWavPieceBytes)
{
}

WavStreamSource::~WavStreamSource()
{
   freeStream();
}

bool WavStreamSource::openFile()
{
   mStream = openResourceStream(getFileName());
   WavData wav;
   if (!mStream || !readWavHeader(*mStream, getFileName(), wav))
   {
      closeResourceStream(mStream);
      return false;
   }
   mFormat = alFormatOf(wav.format.channels, wav.format.bits);
   mFrequency = wav.format.rate;
   mTotalBytes = wav.getSampleBytes();
   mDataStart = wav.start;
   return true;
}

S32 WavStreamSource::readPiece(U8* destination, U32 size)
{
   return mStream->readBytes(size, destination) ? S32(size) : 0;
}

void WavStreamSource::rewindFile()
{
   mStream->setPosition(mDataStart);
}

void WavStreamSource::closeFile()
{
   closeResourceStream(mStream);
}

F32 WavStreamSource::getElapsedTime()
{
   Con::warnf("GetElapsedTime not implemented in WaveStreams yet");
   return -1.0f;
}

F32 WavStreamSource::getTotalTime()
{
   Con::warnf("GetTotalTime not implemented in WaveStreams yet");
   return -1.0f;
}

bool WavStreamSource::setPosition(F32)
{
   return false;
}

// --- Ogg Vorbis ----------------------------------------------------------------------------------

VorbisStreamSource::VorbisStreamSource(const char* fileName)
   : FileStreamSource(fileName, kVorbisPieceBytes)
{
}

VorbisStreamSource::~VorbisStreamSource()
{
   freeStream();
}

U32 VorbisStreamSource::getFrameBytes() const
{
   return mFormat == AL_FORMAT_MONO16 ? 2 : 4;
}

bool VorbisStreamSource::openFile()
{
   mStream = openResourceStream(getFileName());
   mReaderOpen = mStream && mReader.ov_open(mStream, nullptr, 0) == 0;
   const vorbis_info* info = mReaderOpen ? mReader.ov_info(-1) : nullptr;
   if (!info || info->channels < 1 || info->channels > 2)
   {
      if (info)
         Con::warnf("AudioStreamSource: '%s' has %d channels; only mono and stereo play",
                    getFileName(), info->channels);
      closeFile();
      return false;
   }
   mFormat = alFormatOf(U32(info->channels), 16);
   mFrequency = U32(info->rate);
   mTotalSeconds = F32(mReader.ov_time_total(-1));
   // A length the pages do not give is read to the end of the data.
   const S64 samples = mReader.ov_pcm_total(-1);
   mTotalBytes = samples >= 0 ? U32(std::min<U64>(U64(samples) * getFrameBytes(), 0xFFFFFFFCu))
                              : 0xFFFFFFFCu;
   return true;
}

S32 VorbisStreamSource::readPiece(U8* destination, U32 size)
{
   return mReader.readPcm(reinterpret_cast<char*>(destination), S32(size));
}

void VorbisStreamSource::rewindFile()
{
   mReader.ov_pcm_seek(0);
}

void VorbisStreamSource::closeFile()
{
   if (mReaderOpen)
   {
      mLastPosition = F32(mReader.ov_time_tell());
      mReader.ov_clear();
   }
   mReaderOpen = false;
   closeResourceStream(mStream);
}

F32 VorbisStreamSource::getElapsedTime()
{
   return mReaderOpen ? F32(mReader.ov_time_tell()) : mLastPosition;
}

F32 VorbisStreamSource::getPlayedTime()
{
   if (!mReaderOpen)
      return mLastPosition;
   const F32 played = F32(mReader.ov_time_tell()) - getUnplayedSeconds();
   // A looping stream's decoder may already have started the file again.
   return played >= 0.0f || mTotalSeconds <= 0.0f ? played : played + mTotalSeconds;
}

F32 VorbisStreamSource::getTotalTime()
{
   return mTotalSeconds;
}

// Seeks while the source plays or is paused: the queue is dropped, the
// decoder moves, and the ring is filled again from there.
bool VorbisStreamSource::setPosition(F32 seconds)
{
   const ALint state = getSourceState();
   if ((state != AL_PLAYING && state != AL_PAUSED) || !mReaderOpen || !mReader.ov_seekable())
      return false;
   mEndOfData = false;
   OpenAL::alSourceStop(mSource);
   OpenAL::alSourcei(mSource, AL_BUFFER, 0);
   const F64 total = mReader.ov_time_total(-1);
   mReader.ov_time_seek(std::clamp(F64(seconds), 0.0, std::max(total - 0.001, 0.0)));
   const U64 done = U64(std::max<S64>(mReader.ov_pcm_tell(), 0)) * getFrameBytes();
   mBytesLeft = mTotalBytes - U32(std::min<U64>(done, mTotalBytes));
   if (!fillRing())
      return false;
   OpenAL::alSourcePlay(mSource);
   if (state == AL_PAUSED)
      OpenAL::alSourcePause(mSource);
   return true;
}
