/* A stand-in for the OpenAL library with every entry the loader binds but
   one: FAKEAL_NO_DOPPLER_VELOCITY lacks the core entry alDopplerVelocity,
   FAKEAL_NO_EAX_GET lacks the extension entry EAXGet (its alGetProcAddress
   knows only EAXSet). The entries do nothing; only their presence counts. */
#include <string.h>

#define ENTRY(name) \
   int name(void) { return 0; }

ENTRY(alEnable) ENTRY(alDisable) ENTRY(alIsEnabled) ENTRY(alGetBoolean) ENTRY(alGetInteger)
ENTRY(alGetFloat) ENTRY(alGetDouble) ENTRY(alGetBooleanv) ENTRY(alGetIntegerv)
ENTRY(alGetFloatv) ENTRY(alGetDoublev) ENTRY(alGetString) ENTRY(alGetError)
ENTRY(alIsExtensionPresent) ENTRY(alGetEnumValue)
ENTRY(alListeneri) ENTRY(alListenerf) ENTRY(alListener3f) ENTRY(alListenerfv)
ENTRY(alGetListeneri) ENTRY(alGetListenerf) ENTRY(alGetListener3f) ENTRY(alGetListenerfv)
ENTRY(alGenSources) ENTRY(alDeleteSources) ENTRY(alIsSource) ENTRY(alSourcei) ENTRY(alSourcef)
ENTRY(alSource3f) ENTRY(alSourcefv) ENTRY(alGetSourcei) ENTRY(alGetSourcef) ENTRY(alGetSourcefv)
ENTRY(alSourcePlayv) ENTRY(alSourcePausev) ENTRY(alSourceStopv) ENTRY(alSourceRewindv)
ENTRY(alSourcePlay) ENTRY(alSourcePause) ENTRY(alSourceStop) ENTRY(alSourceRewind)
ENTRY(alGenBuffers) ENTRY(alDeleteBuffers) ENTRY(alIsBuffer) ENTRY(alBufferData)
ENTRY(alGetBufferi) ENTRY(alGetBufferf) ENTRY(alSourceQueueBuffers) ENTRY(alSourceUnqueueBuffers)
ENTRY(alDistanceModel) ENTRY(alDopplerFactor)
ENTRY(alcOpenDevice) ENTRY(alcCloseDevice) ENTRY(alcCreateContext) ENTRY(alcMakeContextCurrent)
ENTRY(alcProcessContext) ENTRY(alcGetCurrentContext) ENTRY(alcGetContextsDevice)
ENTRY(alcSuspendContext) ENTRY(alcDestroyContext) ENTRY(alcGetError)

#ifndef FAKEAL_NO_DOPPLER_VELOCITY
ENTRY(alDopplerVelocity)
#endif

static int EAXSet(void)
{
   return 0;
}

void* alGetProcAddress(const char* name)
{
   if (name && strcmp(name, "EAXSet") == 0)
      return (void*)&EAXSet;
   return 0;
}
