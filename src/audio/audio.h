// The audio layer: the sounds of the process sharing 16 OpenAL sources,
// sound files, their OpenAL buffers and streams, and the datablocks that
// describe sounds, over OpenAL Soft bound at run time.
//
// - audioSource.h: the source table (alxOpen, alxCreateSource, alxPlay,
//   alxUpdate ...): handles, culling and revival, gains, the listener and the
//   channel volumes. Start here to play a sound; the script functions
//   ("OpenALInitDriver", "alxPlay" ...) are in audioScriptFunctions.cpp.
// - audioStreamSource.h: streamed WAV and Ogg Vorbis sounds and the video's
//   sound track, refilled piece by piece.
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
// - theoraTexture.h: the video texture, which plays Ogg Theora files into a
//   texture on a decoder thread, its sound track through the video stream;
//   theoraDecoder.h the decoder behind it (libtheora, loaded at first use),
//   magicalPendrel.h the clock that follows the sound buffers heard.
//
// Ownership: sounds belong to the source table (callers hold handles, and a
// stale handle finds nothing); buffers belong to the resource manager
// (callers hold handles); datablocks to the simulation. Everything runs on
// the main thread but the video decoder's stream, which goes through the
// source table's lock, and the worker that opens the device ahead, which
// touches nothing of the layer until the main thread takes its device over. Start with audioDataBlock.h to see how a sound is
// described, then audioSource.h for how it plays.
#pragma once

#include "audio/audioBuffer.h"
#include "audio/audioDataBlock.h"
#include "audio/audioSource.h"
#include "audio/audioStreamSource.h"
#include "audio/openAL.h"
#include "audio/vorbisFile.h"
