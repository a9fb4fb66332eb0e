// The audio source table (the alx layer): 16 OpenAL sources shared by every
// sound of the process, the handles by which callers name a sound, the rules
// that decide which sounds get a real source when more than 16 want one, the
// per-frame update, and the parameter surface (gains, positions, the
// listener, the 32 channel volumes and the master volume).
//
// A sound is made from a description's settings block and a file name,
// starts inactive, and must be started with alxPlay before the next alxUpdate.
// A plain sound (neither looping nor streaming) plays one AudioBuffer and
// ends when it finishes or loses its slot. A looping sound keeps a looping
// image and a streamed one an AudioStreamSource; both survive losing their
// slot ("culled") and come back no sooner than 500 ms later when there is
// room, starting their file over.
//
// Handle (u32, 0 = none):
//
//   bit  31      30        29        28       27 .. 0
//       looping streaming inactive not-started serial 1 .. 0x0FFFFFFF
//
// Bits 28 and 29 are internal and cleared in every handle given out; handles
// are compared under 0x4FFFFFFF, so the internal bits never stop a match. A
// looping sound's handle is negative as a signed 32-bit value. A handle
// never has both bit 30 and bit 31.
//
// Volumes are linear (0..1) and reach OpenAL through a 128-entry gain curve:
// the gain of a sound is alxLinearToGain(channelVolume[type] x volume x master).
//
// Without the OpenAL library or a device every operation finds no context and
// does nothing. The layer's entry points take one lock, so the video decoder
// thread may feed and start its own stream while the main thread updates.
#pragma once

#include "audio/audioDataBlock.h"
#include "audio/openAL.h"
#include "math/mMatrix.h"

class AudioStreamSource;

typedef U32 AUDIOHANDLE;
constexpr AUDIOHANDLE NULL_AUDIOHANDLE = 0;

// The layer's own parameter: a gain on the linear volume scale.
constexpr ALenum AL_GAIN_LINEAR = 0xFF01;

namespace Audio
{
constexpr U32 MaxSources = 16;
constexpr U32 ChannelCount = 32;

constexpr U32 HandleNotStartedBit = 1u << 28;
constexpr U32 HandleInactiveBit = 1u << 29;
constexpr U32 HandleStreamingBit = 1u << 30;
constexpr U32 HandleLoopingBit = 1u << 31;
// Handles match when equal under this mask (serial and streaming bit).
constexpr U32 HandleCompareMask = 0x4FFFFFFF;
// Every handle given to a caller is masked with this (bits 28 and 29 clear).
constexpr U32 HandleCallerMask = 0xCFFFFFFF;

// Sounds whose loudness estimate is at most this get no slot.
constexpr F32 MinScore = 0.05f;
// How long a culled sound waits at least before it may come back.
constexpr U32 RevivalDelayMs = 500;
} // namespace Audio

// --- the table ---------------------------------------------------------------------

// Loads OpenAL, opens the default device and a context, makes the 16
// sources and sets the inverse-distance model. A second open starts clean.
// After alxBeginOpen it takes over the device opened ahead (waiting for it).
bool alxOpen();
// Starts loading OpenAL and opening the device and its context on a worker
// thread, so that alxOpen later finds them ready; false (nothing started)
// while the layer is open or a device is already being opened. The worker
// binds its own entries and touches nothing of the layer, so no other entry
// point waits for it; alxClose waits for it and discards what it opened.
bool alxBeginOpen();
// Asks for the device to be opened as alxBeginOpen does, but only once the
// main loop has drawn its next frame (alxFrameDrawn): opening OpenAL Soft
// zero-fills megabytes, which would slow the screen drawn first. The main
// loop takes the device over as soon as the worker is done and then calls
// onOpened (if given) with whether it opened; an alxOpen or alxClose
// meanwhile takes over or discards the open instead, and onOpened is not
// called. False (nothing asked) while the layer is open or being opened.
bool alxOpenAfterFrame(void (*onOpened)(bool opened) = nullptr);
// True from alxOpenAfterFrame or alxBeginOpen until the device opened is
// taken over or discarded: sounds asked for meanwhile may wait for it.
bool alxIsOpening();

enum class AlxOpening
{
   None,    // nothing is being opened
   Pending, // asked for, or the worker still at it
   Opened,  // the device opened ahead was taken over just now
   Failed,  // the worker finished without a device: the layer stays closed
};
// Takes over the device alxOpenAfterFrame asked for once its worker has
// finished, without waiting for it, and calls its onOpened. (A device of
// alxBeginOpen stays Pending here: alxOpen takes it over.)
AlxOpening alxFinishOpening();
// The main loop's step after each frame it has drawn: alxFinishOpening, then
// the worker of alxOpenAfterFrame starts. Main thread.
void alxFrameDrawn();

// Stops and frees every sound, closes the device and unloads OpenAL.
void alxClose();
bool alxIsOpen();

// A new inactive sound, or 0: no context, no description, no file name, a
// channel outside 0..31, a plain sound too quiet to hear or whose buffer
// cannot be found, or no slot for anything but a looping sound. transform
// places a 3D sound (null: around the listener).
AUDIOHANDLE alxCreateSource(const Audio::Description* description, const char* fileName,
                            const MatrixF* transform = nullptr,
                            AudioSampleEnvironment* environment = nullptr);
AUDIOHANDLE alxCreateSourceFromDescription(const AudioDescription* description,
                                           const char* fileName, const MatrixF* transform,
                                           AudioSampleEnvironment* environment);
AUDIOHANDLE alxCreateSourceFromProfile(const AudioProfile* profile,
                                       const MatrixF* transform = nullptr);

// Starts the sound; the handle, or 0 when no sound has it. A looping sound
// without a slot is queued to come back at once when there is room; a stream
// without a slot cannot be started.
AUDIOHANDLE alxPlay(AUDIOHANDLE handle);
AUDIOHANDLE alxPlayProfile(const AudioProfile* profile, const MatrixF* transform = nullptr);
// Stops and destroys the sound (slot, looping image or stream).
void alxStop(AUDIOHANDLE handle);
void alxStopAll();
// True while the handle owns a slot whose source plays.
bool alxIsPlaying(AUDIOHANDLE handle);

// The OpenAL source of the handle's slot, or ALuint(-1) when it owns none.
ALuint alxFindSource(AUDIOHANDLE handle);
// The stream of a streaming handle, or null. Owned by the layer until alxStop.
AudioStreamSource* alxFindAudioStreamSource(AUDIOHANDLE handle);
// The listener's room; nothing sets one, so always null.
AudioEnvironment* alxGetEnvironment();

// The per-frame update: mutes sounds beyond their maximum distance, frees
// the slots of sounds that stopped, rescores, brings culled sounds back and
// refills the streams. The client process list calls it once per frame.
void alxUpdate();

// The gain curve (see above): 0 for v <= 0, 1 for v >= 1.
F32 alxLinearToGain(F32 value);
// Its inverse by a halving search of the curve: index / 128.
F32 alxGainToLinear(F32 gain);

// --- parameters of a sound ------------------------------------------------------------
// With a slot the source is changed; looping and streaming sounds also keep
// the value in their remembered record, which answers the queries while they
// own no source. AL_GAIN is given and answered in OpenAL gain units,
// AL_GAIN_LINEAR on the linear scale; both set the sound's own volume.

void alxSourcef(AUDIOHANDLE handle, ALenum parameter, F32 value);
void alxSource3f(AUDIOHANDLE handle, ALenum parameter, F32 x, F32 y, F32 z);
void alxSourcei(AUDIOHANDLE handle, ALenum parameter, S32 value);
// Places the sound: the translation, facing along the Y column.
void alxSourceMatrix(AUDIOHANDLE handle, const MatrixF& transform);
// The queries leave the output untouched when nothing answers.
void alxGetSourcef(AUDIOHANDLE handle, ALenum parameter, F32* value);
void alxGetSource3f(AUDIOHANDLE handle, ALenum parameter, F32* x, F32* y, F32* z);
void alxGetSourcei(AUDIOHANDLE handle, ALenum parameter, S32* value);

// --- the listener ------------------------------------------------------------------------

void alxListenerf(ALenum parameter, F32 value);
void alxGetListenerf(ALenum parameter, F32* value);
// Places the listener at the translation, looking along the negated Z column
// with the Y column up.
void alxListenerMatrix(const MatrixF& transform);

// --- volumes -----------------------------------------------------------------------------

// Channels 0..31; false (nothing changes) for another channel. Volumes are
// clamped to 0..1; setting one regains the channel's playing sounds.
bool alxSetChannelVolume(U32 channel, F32 volume);
F32 alxGetChannelVolume(U32 channel);
// Regains every playing sound of the channel.
void alxUpdateChannelVolume(U32 channel);
// The player's main volume, clamped to 0..1; it scales every gain set after.
void alxSetMasterVolume(F32 volume);
F32 alxGetMasterVolume();

// --- buffers and streams -------------------------------------------------------------------

// Length in milliseconds of an OpenAL buffer; 0 for the name ALuint(-1) and
// (with a console error) for a buffer without a format.
U32 alxGetWaveLen(ALuint buffer);
// The stream's position and length in seconds, -1 when the handle names no stream.
F32 alxGetStreamPosition(AUDIOHANDLE handle);
F32 alxGetStreamDuration(AUDIOHANDLE handle);
// The place in the stream being heard, in seconds (the position above runs
// ahead of it by what is queued); -1 when the handle names no stream.
F32 alxGetStreamPlayedPosition(AUDIOHANDLE handle);
// Moves a playing or paused stream; false for handle 0 or no stream.
bool alxSetStreamPosition(AUDIOHANDLE handle, F32 seconds);

// --- set-up for tests and tools ------------------------------------------------------------
namespace Audio
{
// How alxOpen opens its device: a function that opens it after OpenAL has
// been loaded, and the attributes of the context made on it (a loopback
// device needs its format there). Null restores the default device.
struct DeviceSetup
{
   ALCdevice* (*openDevice)();
   const ALCint* contextAttributes;
};
void setDeviceSetup(const DeviceSetup* setup);
// The millisecond clock culled sounds are timed with; null restores the
// system tick count.
void setClock(U32 (*clock)());
// The serial counter the next handle is counted from.
void setHandleCounter(U32 value);
} // namespace Audio
