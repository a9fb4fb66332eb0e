// The audio layer: sound files, their OpenAL buffers and the datablocks that
// describe sounds, over OpenAL Soft bound at run time.
//
// - openAL.h: the OpenAL entry table. Every call into OpenAL goes through it;
//   without the library every entry falls back to a harmless stub, so the
//   client runs silent.
// - audioBuffer.h: AudioBuffer, one per sound file (WAV or Ogg Vorbis), held
//   by the resource manager and shared by every sound of that file; it makes
//   the OpenAL buffer on first use.
// - vorbisFile.h: the Ogg Vorbis reader (chained files, seeking) that the
//   buffers and streamed sounds decode with.
// - audioDataBlock.h: AudioDescription, AudioProfile, AudioEnvironment and
//   AudioSampleEnvironment with their fields, clamps and network forms.
//
// Ownership: buffers belong to the resource manager (callers hold handles);
// datablocks to the simulation. Everything here runs on the main thread.
// Start with audioDataBlock.h to see how a sound is described, then
// audioBuffer.h for how its file reaches OpenAL.
#pragma once

#include "audio/audioBuffer.h"
#include "audio/audioDataBlock.h"
#include "audio/openAL.h"
#include "audio/vorbisFile.h"
