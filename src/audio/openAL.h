// OpenAL entry points: the audio layer reaches OpenAL only through this table
// of function pointers, bound at run time from the system's OpenAL library
// ("libopenal.so.1", OpenAL Soft), so that the client also runs, silent,
// where the library is missing or incomplete.
//
// Before `OpenAL::load` succeeds, and after `OpenAL::unload`, every entry
// points at a harmless fallback: calls that return nothing do nothing; the
// boolean queries answer false; the other getters and constructors answer 0,
// 0.0 or null; alGetError answers AL_INVALID_VALUE (0xA003), alGetEnumValue
// AL_INVALID_ENUM (0xA002) and alcGetError ALC_INVALID_DEVICE (0xA001). So a
// client without the library finds no device (alcOpenDevice answers null)
// and every later call falls through.
//
// The types and constants below are this engine's own, written from the
// OpenAL 1.1 interface contract; their numeric values are that interface's.
//
// Calls go through the namespace: `OpenAL::alGenBuffers(1, &name)`. Load and
// unload run on the main thread while no audio call is in progress.
#pragma once

#include "platform/platformLibrary.h"
#include "platform/types.h"

// --- OpenAL 1.1 types -----------------------------------------------------------

typedef char ALboolean;
typedef char ALchar;
typedef int ALint;
typedef unsigned int ALuint;
typedef int ALsizei;
typedef int ALenum;
typedef float ALfloat;
typedef double ALdouble;
typedef void ALvoid;

typedef char ALCboolean;
typedef char ALCchar;
typedef int ALCint;
typedef int ALCenum;
struct ALCdevice;  // opaque: owned by the library
struct ALCcontext; // opaque: owned by the library

// --- constants the audio layer uses ------------------------------------------------

constexpr ALboolean AL_FALSE = 0;
constexpr ALboolean AL_TRUE = 1;
constexpr ALenum AL_NONE = 0;

// Error codes of alGetError (and, with the same values, of alcGetError).
constexpr ALenum AL_NO_ERROR = 0;
constexpr ALenum AL_INVALID_NAME = 0xA001;
constexpr ALenum AL_INVALID_ENUM = 0xA002;
constexpr ALenum AL_INVALID_VALUE = 0xA003;
constexpr ALenum AL_INVALID_OPERATION = 0xA004;
constexpr ALenum AL_OUT_OF_MEMORY = 0xA005;
constexpr ALCenum ALC_NO_ERROR = 0;
constexpr ALCenum ALC_INVALID_DEVICE = 0xA001;
constexpr ALCenum ALC_INVALID_ENUM = 0xA003;

// Sample formats: unsigned 8-bit or signed 16-bit, interleaved for stereo.
constexpr ALenum AL_FORMAT_MONO8 = 0x1100;
constexpr ALenum AL_FORMAT_MONO16 = 0x1101;
constexpr ALenum AL_FORMAT_STEREO8 = 0x1102;
constexpr ALenum AL_FORMAT_STEREO16 = 0x1103;

// Buffer queries.
constexpr ALenum AL_FREQUENCY = 0x2001;
constexpr ALenum AL_BITS = 0x2002;
constexpr ALenum AL_CHANNELS = 0x2003;
constexpr ALenum AL_SIZE = 0x2004;

// Source and listener parameters and source states.
constexpr ALenum AL_SOURCE_RELATIVE = 0x202;
constexpr ALenum AL_CONE_INNER_ANGLE = 0x1001;
constexpr ALenum AL_CONE_OUTER_ANGLE = 0x1002;
constexpr ALenum AL_PITCH = 0x1003;
constexpr ALenum AL_POSITION = 0x1004;
constexpr ALenum AL_DIRECTION = 0x1005;
constexpr ALenum AL_VELOCITY = 0x1006;
constexpr ALenum AL_LOOPING = 0x1007;
constexpr ALenum AL_BUFFER = 0x1009;
constexpr ALenum AL_GAIN = 0x100A;
constexpr ALenum AL_SOURCE_STATE = 0x1010;
constexpr ALenum AL_INITIAL = 0x1011;
constexpr ALenum AL_PLAYING = 0x1012;
constexpr ALenum AL_PAUSED = 0x1013;
constexpr ALenum AL_STOPPED = 0x1014;
constexpr ALenum AL_BUFFERS_QUEUED = 0x1015;
constexpr ALenum AL_BYTE_OFFSET = 0x1026;
constexpr ALenum AL_BUFFERS_PROCESSED = 0x1016;
constexpr ALenum AL_ORIENTATION = 0x100F;
constexpr ALenum AL_REFERENCE_DISTANCE = 0x1020;
constexpr ALenum AL_CONE_OUTER_GAIN = 0x1022;
constexpr ALenum AL_MAX_DISTANCE = 0x1023;

// The distance model.
constexpr ALenum AL_DISTANCE_MODEL = 0xD000;
constexpr ALenum AL_INVERSE_DISTANCE = 0xD001;

// Context strings.
constexpr ALenum AL_VENDOR = 0xB001;
constexpr ALenum AL_VERSION = 0xB002;
constexpr ALenum AL_RENDERER = 0xB003;
constexpr ALenum AL_EXTENSIONS = 0xB004;

// --- the entry table ----------------------------------------------------------------
//
// OPENAL_CORE_ENTRIES(X) lists the core and context entries in binding order,
// each as X(result type, name, parameter list, fallback result). The fallback
// result of a void entry is unused; pointer results fall back to null.

#define OPENAL_CORE_ENTRIES(X)                                                                     \
   /* state and queries */                                                                         \
   X(void, alEnable, (ALenum), 0)                                                                   \
   X(void, alDisable, (ALenum), 0)                                                                  \
   X(ALboolean, alIsEnabled, (ALenum), AL_FALSE)                                                    \
   X(ALboolean, alGetBoolean, (ALenum), AL_FALSE)                                                   \
   X(ALint, alGetInteger, (ALenum), 0)                                                              \
   X(ALfloat, alGetFloat, (ALenum), 0)                                                              \
   X(ALdouble, alGetDouble, (ALenum), 0)                                                            \
   X(void, alGetBooleanv, (ALenum, ALboolean*), 0)                                                  \
   X(void, alGetIntegerv, (ALenum, ALint*), 0)                                                      \
   X(void, alGetFloatv, (ALenum, ALfloat*), 0)                                                      \
   X(void, alGetDoublev, (ALenum, ALdouble*), 0)                                                    \
   X(const ALchar*, alGetString, (ALenum), 0)                                                       \
   X(ALenum, alGetError, (), AL_INVALID_VALUE)                                                      \
   X(ALboolean, alIsExtensionPresent, (const ALchar*), AL_FALSE)                                    \
   X(void*, alGetProcAddress, (const ALchar*), 0)                                                   \
   X(ALenum, alGetEnumValue, (const ALchar*), AL_INVALID_ENUM)                                      \
   /* listener */                                                                                  \
   X(void, alListeneri, (ALenum, ALint), 0)                                                         \
   X(void, alListenerf, (ALenum, ALfloat), 0)                                                       \
   X(void, alListener3f, (ALenum, ALfloat, ALfloat, ALfloat), 0)                                    \
   X(void, alListenerfv, (ALenum, const ALfloat*), 0)                                               \
   X(void, alGetListeneri, (ALenum, ALint*), 0)                                                     \
   X(void, alGetListenerf, (ALenum, ALfloat*), 0)                                                   \
   X(void, alGetListener3f, (ALenum, ALfloat*, ALfloat*, ALfloat*), 0)                              \
   X(void, alGetListenerfv, (ALenum, ALfloat*), 0)                                                  \
   /* sources */                                                                                   \
   X(void, alGenSources, (ALsizei, ALuint*), 0)                                                     \
   X(void, alDeleteSources, (ALsizei, const ALuint*), 0)                                            \
   X(ALboolean, alIsSource, (ALuint), AL_FALSE)                                                     \
   X(void, alSourcei, (ALuint, ALenum, ALint), 0)                                                   \
   X(void, alSourcef, (ALuint, ALenum, ALfloat), 0)                                                 \
   X(void, alSource3f, (ALuint, ALenum, ALfloat, ALfloat, ALfloat), 0)                              \
   X(void, alSourcefv, (ALuint, ALenum, const ALfloat*), 0)                                         \
   X(void, alGetSourcei, (ALuint, ALenum, ALint*), 0)                                               \
   X(void, alGetSourcef, (ALuint, ALenum, ALfloat*), 0)                                             \
   X(void, alGetSourcefv, (ALuint, ALenum, ALfloat*), 0)                                            \
   X(void, alSourcePlayv, (ALsizei, const ALuint*), 0)                                              \
   X(void, alSourcePausev, (ALsizei, const ALuint*), 0)                                             \
   X(void, alSourceStopv, (ALsizei, const ALuint*), 0)                                              \
   X(void, alSourceRewindv, (ALsizei, const ALuint*), 0)                                            \
   X(void, alSourcePlay, (ALuint), 0)                                                               \
   X(void, alSourcePause, (ALuint), 0)                                                              \
   X(void, alSourceStop, (ALuint), 0)                                                               \
   X(void, alSourceRewind, (ALuint), 0)                                                             \
   /* buffers */                                                                                   \
   X(void, alGenBuffers, (ALsizei, ALuint*), 0)                                                     \
   X(void, alDeleteBuffers, (ALsizei, const ALuint*), 0)                                            \
   X(ALboolean, alIsBuffer, (ALuint), AL_FALSE)                                                     \
   X(void, alBufferData, (ALuint, ALenum, const ALvoid*, ALsizei, ALsizei), 0)                      \
   X(void, alGetBufferi, (ALuint, ALenum, ALint*), 0)                                               \
   X(void, alGetBufferf, (ALuint, ALenum, ALfloat*), 0)                                             \
   X(void, alSourceQueueBuffers, (ALuint, ALsizei, const ALuint*), 0)                               \
   X(void, alSourceUnqueueBuffers, (ALuint, ALsizei, ALuint*), 0)                                   \
   /* global */                                                                                    \
   X(void, alDistanceModel, (ALenum), 0)                                                            \
   X(void, alDopplerFactor, (ALfloat), 0)                                                           \
   X(void, alDopplerVelocity, (ALfloat), 0)                                                         \
   /* context */                                                                                   \
   X(ALCdevice*, alcOpenDevice, (const ALCchar*), 0)                                                \
   X(ALCboolean, alcCloseDevice, (ALCdevice*), AL_FALSE)                                            \
   X(ALCcontext*, alcCreateContext, (ALCdevice*, const ALCint*), 0)                                 \
   X(ALCboolean, alcMakeContextCurrent, (ALCcontext*), AL_FALSE)                                    \
   X(void, alcProcessContext, (ALCcontext*), 0)                                                     \
   X(ALCcontext*, alcGetCurrentContext, (), 0)                                                      \
   X(ALCdevice*, alcGetContextsDevice, (ALCcontext*), 0)                                            \
   X(void, alcSuspendContext, (ALCcontext*), 0)                                                     \
   X(void, alcDestroyContext, (ALCcontext*), 0)                                                     \
   X(ALCenum, alcGetError, (ALCdevice*), ALC_INVALID_DEVICE)

// The EAX extension entries, bound through alGetProcAddress when the core is
// complete; a library without them leaves them null. Nothing calls them.
#define OPENAL_EXTENSION_ENTRIES(X)                                                                \
   X(ALenum, EAXSet, (const void*, ALuint, ALuint, ALvoid*, ALuint), 0)                             \
   X(ALenum, EAXGet, (const void*, ALuint, ALuint, ALvoid*, ALuint), 0)

namespace OpenAL
{
#define OPENAL_DECLARE_ENTRY(result, name, parameters, fallback) extern result(*name) parameters;
OPENAL_CORE_ENTRIES(OPENAL_DECLARE_ENTRY)
OPENAL_EXTENSION_ENTRIES(OPENAL_DECLARE_ENTRY)
#undef OPENAL_DECLARE_ENTRY

// A library bound off to the side: its reference and its own copy of every
// entry. bind fills one on any thread without touching the table in use, so
// a worker may load OpenAL and open a device through it while the main
// thread goes on; install then makes it the table in use.
struct Binding
{
   DLibraryRef library; // null while nothing is bound
#define OPENAL_BINDING_ENTRY(result, name, parameters, fallback) result(*name) parameters = nullptr;
   OPENAL_CORE_ENTRIES(OPENAL_BINDING_ENTRY)
   OPENAL_EXTENSION_ENTRIES(OPENAL_BINDING_ENTRY)
#undef OPENAL_BINDING_ENTRY
};

// Loads the library (the name setLibraryName gave) into binding and binds
// every entry as load does, with the same reports; false leaves binding
// empty. Any thread; the table in use is not touched.
bool bind(Binding& binding);
// Makes a complete binding the table in use, in place of whatever was
// loaded, and empties it. Main thread, while no audio call is in progress.
void install(Binding& binding);

// Unloads first, then loads the library and binds every core entry by name.
// True when all were found; then the EAX entries are asked of alGetProcAddress
// (a missing one is reported but does not fail the load). False when the
// library cannot be loaded or lacks a core entry (each missing one is reported
// with " Missing OpenAL function '%s'"); the fallbacks stay in place.
bool load();
// Frees the library when loaded and puts every fallback back.
void unload();
// True while a complete library is bound.
bool isLoaded();

// The file name load asks the dynamic loader for. It is a bare name, so the
// library is found on the system's library path only, never beside the
// program or in the working directory; tests point it elsewhere. Null puts
// the default "libopenal.so.1" back.
void setLibraryName(const char* name);
const char* getLibraryName();
} // namespace OpenAL
