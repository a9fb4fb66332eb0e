// RedBook: CD audio for scripts. A list of CD devices found at platform
// start-up, one current device, the redbook* script functions and the script
// callback RedBookCallback("PlayFinished") when a track has finished.
//
// Every failing operation answers false (or 0) and leaves its text in the
// last error; a successful device operation clears it. Nothing is logged.
// This platform finds no CD device. Main thread only.
#pragma once

#include "platform/types.h"

#include <string>

// A CD audio device. Implementations set the last error on failure.
class RedBookDevice
{
public:
   virtual ~RedBookDevice() = default;
   virtual bool open() = 0;
   virtual bool close() = 0;
   // Plays a track, counted from 0.
   virtual bool play(U32 track) = 0;
   virtual bool stop() = 0;
   virtual bool getTrackCount(U32* count) = 0;
   // Volume in 0..1.
   virtual bool getVolume(F32* volume) = 0;
   virtual bool setVolume(F32 volume) = 0;

   bool mAcquired = false;
   std::string mDeviceName;
};

namespace RedBook
{
// Finds the machine's CD devices (none here).
void init();
// Closes the current device and deletes every device.
void destroy();

// Takes ownership and appends to the list.
void installDevice(RedBookDevice* device);
RedBookDevice* getCurrentDevice();
U32 getDeviceCount();
// The device's name, or "" (with an error) for an index past the end.
const char* getDeviceName(U32 index);
// Closes the current device, makes this one current and opens it.
bool open(RedBookDevice* device);
// Opens the first device of that name, ignoring case.
bool openByName(const char* name);

// The current device's operations; without one, "No device is currently open".
bool close();
bool play(U32 track);
bool stop();
bool getTrackCount(U32* count);
bool getVolume(F32* volume);
bool setVolume(F32 volume);

// A null text or one of 1024 characters or more is stored as
// "Invalid error string passed".
void setLastError(const char* text);
const char* getLastError();

// Called by the window layer when a play command of deviceId finished.
void handlePlayFinished(bool success);
} // namespace RedBook
