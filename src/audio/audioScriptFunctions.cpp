// The audio layer's script functions: starting and stopping the driver,
// making and playing sounds, their parameters by name, the listener and the
// channel volumes. Counts include the function name; usage texts are empty.
// Handles travel as decimal integers (negative for looping sounds).
// "Reports" below are console errors of category 0; "prints" are plain lines.
#include "audio/audioSource.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "platform/platformString.h"

#include <cstring>
#include <string>
#include <utility>

namespace
{
// --- parameter names ------------------------------------------------------------------------

enum ParameterCategory : U32
{
   Source = 1,
   Listener = 2,
   Context = 4,
   Get = 16,
   Set = 32,
   Int = 64,
   Float = 128,
   Float3 = 256,
   Float6 = 512,
};

// name, value, categories; searched in this order.
#define AUDIO_PARAMETER_NAMES(X)                                                                   \
   X("AL_GAIN", AL_GAIN, Source | Listener | Get | Set | Float)                                     \
   X("AL_GAIN_LINEAR", AL_GAIN_LINEAR, Source | Listener | Get | Set | Float)                       \
   X("AL_PITCH", AL_PITCH, Source | Get | Set | Float)                                             \
   X("AL_REFERENCE_DISTANCE", AL_REFERENCE_DISTANCE, Source | Get | Set | Float)                   \
   X("AL_MAX_DISTANCE", AL_MAX_DISTANCE, Source | Get | Set | Float)                               \
   X("AL_CONE_OUTER_GAIN", AL_CONE_OUTER_GAIN, Source | Get | Set | Float)                         \
   X("AL_POSITION", AL_POSITION, Source | Listener | Get | Set | Float3)                           \
   X("AL_DIRECTION", AL_DIRECTION, Source | Get | Set | Float3)                                    \
   X("AL_VELOCITY", AL_VELOCITY, Source | Listener | Get | Set | Float3)                           \
   X("AL_ORIENTATION", AL_ORIENTATION, Listener | Set | Float6)                                    \
   X("AL_CONE_INNER_ANGLE", AL_CONE_INNER_ANGLE, Source | Get | Set | Int)                         \
   X("AL_CONE_OUTER_ANGLE", AL_CONE_OUTER_ANGLE, Source | Get | Set | Int)                         \
   X("AL_LOOPING", AL_LOOPING, Source | Get | Set | Int)                                           \
   X("AL_VENDOR", AL_VENDOR, Context | Get)                                                        \
   X("AL_VERSION", AL_VERSION, Context | Get)                                                      \
   X("AL_RENDERER", AL_RENDERER, Context | Get)                                                    \
   X("AL_EXTENSIONS", AL_EXTENSIONS, Context | Get)

struct ParameterName
{
   const char* name;
   ALenum value;
   U32 categories;
};

constexpr ParameterName kParameterNames[] = {
#define AUDIO_PARAMETER_ROW(name, value, categories) {name, value, categories},
   AUDIO_PARAMETER_NAMES(AUDIO_PARAMETER_ROW)
#undef AUDIO_PARAMETER_ROW
};
static_assert(sizeof(kParameterNames) / sizeof(kParameterNames[0]) == 17);

// The value of the first row named name (ignoring case) that carries every
// category asked for, or -1.
ALenum alxGetEnum(const char* name, U32 categories)
{
   for (const ParameterName& row : kParameterNames)
      if (strCompareNoCase(row.name, name) == 0 && (row.categories & categories) == categories)
         return row.value;
   return -1;
}

// The parameter, or -1 after reporting "<function>: invalid enum name '<name>'".
ALenum findParameter(const char* function, const char* name, U32 categories)
{
   ALenum value = alxGetEnum(name, categories);
   if (value == -1)
      Con::errorfWithCategory(0, "%s: invalid enum name '%s'", function, name);
   return value;
}

AUDIOHANDLE handleOf(const char* text)
{
   return AUDIOHANDLE(strToInt(text));
}

// Three numbers "x y z" (%g each; missing ones stay 0).
Point3F scanPoint(const char* text)
{
   Point3F p;
   strScan(text, "%g %g %g", &p.x, &p.y, &p.z);
   return p;
}

// The numbers of argv[first..argc-1] (at most three; missing ones stay 0).
Point3F pointOfArguments(S32 argc, const char** argv, S32 first)
{
   F32 values[3] = {};
   for (S32 i = first; i < argc && i < first + 3; ++i)
      values[i - first] = strToFloat(argv[i]);
   return Point3F(values[0], values[1], values[2]);
}

MatrixF placedAt(const Point3F& position)
{
   MatrixF transform;
   transform.setPosition(position);
   return transform;
}

// Three values "%7.3f" apart by single spaces. Each value takes at most 48
// characters, so the text always fits.
const char* formatPoint(F32 x, F32 y, F32 z)
{
   constexpr U32 size = 160;
   char* text = Con::getReturnBuffer(size);
   strFormat(text, size, "%7.3f %7.3f %7.3f", double(x), double(y), double(z));
   return text;
}

// (x, y, z) from ("x y z") at argv[first] with count 1, or three arguments.
bool pointFromArguments(S32 count, const char** argv, S32 first, Point3F& out)
{
   if (count == 1)
      out = scanPoint(argv[first]);
   else if (count == 3)
      out = pointOfArguments(first + 3, argv, first);
   return count == 1 || count == 3;
}

bool gExtensionsRegistered = false;

// After the first open: audio buffers come only from AudioBuffer::find, but
// the resource manager must still know the extensions.
void registerExtensionsOnce()
{
   if (gExtensionsRegistered || !ResourceManager)
      return;
   if (!ResourceManager->getCreateFunction("x.wav"))
      AudioBuffer::registerResourceTypes(*ResourceManager);
   gExtensionsRegistered = true;
}

// The script function OpenALInitDriverAfterFrame names, told how its open
// ended. A function name is short; a longer text names none.
constexpr size_t kMaxCallbackLength = 255;
std::string gOpenedCallback;

void reportOpened(bool opened)
{
   if (opened)
      registerExtensionsOnce();
   const std::string callback = std::exchange(gOpenedCallback, std::string());
   if (!callback.empty())
      Con::executef(2, callback.c_str(), opened ? "1" : "0");
}
} // namespace

// --- the driver ---------------------------------------------------------------------------------

ConsoleFunction(OpenALInitDriver, bool, 1, 1, "")
{
   if (!alxOpen())
      return false;
   registerExtensionsOnce();
   return true;
}

// Starts opening the sound device on a worker thread, to be finished by
// OpenALInitDriver; false while it is open or already being opened.
ConsoleFunction(OpenALBeginInitDriver, bool, 1, 1, "")
{
   return alxBeginOpen();
}

// (callback): opens the sound device on a worker once the main loop has
// drawn its next frame, without ever waiting for it; when it is there (or
// none could be opened) the script function callback, if named, is called
// with 1 (or 0). False, and nothing asked, while it is open or being opened.
ConsoleFunction(OpenALInitDriverAfterFrame, bool, 1, 2, "")
{
   if (argc > 1 && std::strlen(argv[1]) > kMaxCallbackLength)
   {
      Con::errorf("OpenALInitDriverAfterFrame: the callback's name is longer than %u characters",
                  unsigned(kMaxCallbackLength));
      return false;
   }
   if (!alxOpenAfterFrame(&reportOpened))
      return false;
   gOpenedCallback = argc > 1 ? argv[1] : "";
   return true;
}

ConsoleFunction(OpenALShutdownDriver, void, 1, 1, "")
{
   alxClose();
}

ConsoleFunction(OpenALRegisterExtensions, void, 1, 1, "") {}

ConsoleFunction(alGetString, const char*, 2, 2, "")
{
   ALenum parameter = findParameter("alGetString", argv[1], Context | Get);
   if (parameter == -1)
      return "";
   const char* text = OpenAL::alGetString(parameter);
   if (!text)
      return "";
   const U32 size = U32(std::strlen(text)) + 1;
   char* result = Con::getReturnBuffer(size);
   std::memcpy(result, text, size);
   return result;
}

ConsoleFunction(alxGetWaveLen, S32, 2, 2, "")
{
   Resource<AudioBuffer> buffer = AudioBuffer::find(argv[1]);
   return buffer ? S32(alxGetWaveLen(buffer->getALBuffer())) : 0;
}

// --- sounds -------------------------------------------------------------------------------------

// (profile [, x, y, z]) or (description, file name [, x, y, z]).
ConsoleFunction(alxCreateSource, S32, 2, 6, "")
{
   AudioProfile* profile = nullptr;
   AudioDescription* description = nullptr;
   if (Sim::findObject(argv[1], profile))
   {
      if (argc == 2)
         return S32(alxCreateSourceFromProfile(profile));
      MatrixF transform = placedAt(pointOfArguments(argc, argv, 2));
      return S32(alxCreateSourceFromProfile(profile, &transform));
   }
   if (Sim::findObject(argv[1], description) && argc >= 3)
   {
      if (argc == 3)
         return S32(alxCreateSourceFromDescription(description, argv[2], nullptr, nullptr));
      MatrixF transform = placedAt(pointOfArguments(argc, argv, 3));
      return S32(alxCreateSourceFromDescription(description, argv[2], &transform, nullptr));
   }
   Con::printf("Unable to locate audio profile/description '%s'", argv[1]);
   return 0;
}

// (handle) starts a sound; (profile [, "x y z" | x, y, z]) makes and starts one.
ConsoleFunction(alxPlay, S32, 2, 5, "")
{
   if (argc == 2 && strToInt(argv[1]) != 0)
      return S32(alxPlay(handleOf(argv[1])));
   AudioProfile* profile = nullptr;
   if (!Sim::findObject(argv[1], profile))
   {
      Con::printf("Unable to locate audio profile '%s'", argv[1]);
      return 0;
   }
   Point3F position(0.0f, 0.0f, 0.0f);
   if (argc == 3)
      position = scanPoint(argv[2]);
   else if (argc > 3)
      position = pointOfArguments(argc, argv, 2);
   MatrixF transform = placedAt(position);
   return S32(alxPlayProfile(profile, &transform));
}

ConsoleFunction(alxStop, void, 2, 2, "")
{
   if (AUDIOHANDLE handle = handleOf(argv[1]))
      alxStop(handle);
}

ConsoleFunction(alxStopAll, void, 1, 1, "")
{
   alxStopAll();
}

ConsoleFunction(alxIsPlaying, bool, 2, 5, "")
{
   AUDIOHANDLE handle = handleOf(argv[1]);
   return handle && alxIsPlaying(handle);
}

// --- parameters of a sound ------------------------------------------------------------------------

ConsoleFunction(alxSourcef, void, 4, 4, "")
{
   ALenum parameter = findParameter("cAudio_alxSourcef", argv[2], Source | Set | Float);
   if (parameter != -1)
      alxSourcef(handleOf(argv[1]), parameter, strToFloat(argv[3]));
}

// (handle, name, "x y z") or (handle, name, x, y, z).
ConsoleFunction(alxSource3f, void, 3, 6, "")
{
   Point3F p;
   if (!pointFromArguments(argc - 3, argv, 3, p))
   {
      Con::errorfWithCategory(0, "cAudio_alxSource3f: wrong number of args");
      return;
   }
   ALenum parameter = findParameter("cAudio_alxSource3f", argv[2], Source | Set | Float3);
   if (parameter != -1)
      alxSource3f(handleOf(argv[1]), parameter, p.x, p.y, p.z);
}

ConsoleFunction(alxSourcei, void, 4, 4, "")
{
   ALenum parameter = findParameter("cAudio_alxSourcei", argv[2], Source | Set | Int);
   if (parameter != -1)
      alxSourcei(handleOf(argv[1]), parameter, strToInt(argv[3]));
}

ConsoleFunction(alxGetSourcef, F32, 3, 3, "")
{
   ALenum parameter = findParameter("cAudio_alxGetSourcef", argv[2], Source | Get | Float);
   F32 value = 0.0f;
   if (parameter != -1)
      alxGetSourcef(handleOf(argv[1]), parameter, &value);
   return value;
}

ConsoleFunction(alxGetSource3f, const char*, 3, 3, "")
{
   ALenum parameter = findParameter("cAudio_alxGetSource3f", argv[2], Source | Get | Float3);
   if (parameter == -1)
      return "0 0 0";
   F32 x = 0.0f, y = 0.0f, z = 0.0f;
   alxGetSource3f(handleOf(argv[1]), parameter, &x, &y, &z);
   return formatPoint(x, y, z);
}

ConsoleFunction(alxGetSourcei, S32, 3, 3, "")
{
   ALenum parameter = findParameter("cAudio_alxGetSourcei", argv[2], Source | Get | Int);
   S32 value = 0;
   if (parameter != -1)
      alxGetSourcei(handleOf(argv[1]), parameter, &value);
   return value;
}

// --- the listener -----------------------------------------------------------------------------------

ConsoleFunction(alxListenerf, void, 3, 3, "")
{
   ALenum parameter = findParameter("alxListenerf", argv[1], Listener | Set | Float);
   if (parameter != -1)
      alxListenerf(parameter, strToFloat(argv[2]));
}

// (name, "x y z") or (name, x, y, z), like alxSource3f.
ConsoleFunction(alListener3f, void, 3, 5, "")
{
   ALenum parameter = findParameter("alListener3f", argv[1], Listener | Set | Float3);
   if (parameter == -1)
      return;
   Point3F p;
   if (!pointFromArguments(argc - 2, argv, 2, p))
   {
      Con::errorfWithCategory(0, "alListener3f: wrong number of arguments");
      return;
   }
   OpenAL::alListener3f(parameter, p.x, p.y, p.z);
}

ConsoleFunction(alxGetListenerf, F32, 2, 2, "")
{
   ALenum parameter = findParameter("alxGetListenerf", argv[1], Listener | Get | Float);
   F32 value = 0.0f;
   if (parameter != -1)
      alxGetListenerf(parameter, &value);
   return value;
}

ConsoleFunction(alGetListener3f, const char*, 2, 2, "")
{
   ALenum parameter = findParameter("alGetListener3f", argv[1], Listener | Get | Float3);
   if (parameter == -1)
      return "0 0 0";
   F32 x = 0.0f, y = 0.0f, z = 0.0f;
   OpenAL::alGetListener3f(parameter, &x, &y, &z);
   return formatPoint(x, y, z);
}

// The listener has no integer parameter: every name is refused.
ConsoleFunction(alGetListeneri, S32, 2, 2, "")
{
   ALenum parameter = findParameter("alGetListeneri", argv[1], Listener | Get | Int);
   ALint value = 0;
   if (parameter != -1)
      OpenAL::alGetListeneri(parameter, &value);
   return value;
}

// --- channels and streams -------------------------------------------------------------------------

ConsoleFunction(alxGetChannelVolume, F32, 2, 2, "")
{
   U32 channel = U32(strToInt(argv[1]));
   if (channel < Audio::ChannelCount)
      return alxGetChannelVolume(channel);
   Con::errorfWithCategory(0, "alxGetChannelVolume: invalid channel '%d'", S32(channel));
   return 0.0f;
}

ConsoleFunction(alxSetChannelVolume, bool, 3, 3, "")
{
   U32 channel = U32(strToInt(argv[1]));
   if (alxSetChannelVolume(channel, strToFloat(argv[2])))
      return true;
   Con::errorfWithCategory(0, "alxSetChannelVolume: channel '%d' out of range [0, %d]",
                           S32(channel), S32(Audio::ChannelCount));
   return false;
}

ConsoleFunction(alxGetStreamPosition, F32, 2, 2, "")
{
   AUDIOHANDLE handle = handleOf(argv[1]);
   return handle ? alxGetStreamPosition(handle) : -1.0f;
}

ConsoleFunction(alxGetStreamDuration, F32, 2, 2, "")
{
   AUDIOHANDLE handle = handleOf(argv[1]);
   return handle ? alxGetStreamDuration(handle) : -1.0f;
}
