/*
 * Keeps a list of owned CD devices and at most one current device, and passes play, stop, track
 * and volume requests on to that device. Each such request first goes through currentOrError,
 * which sets the last error when nothing is open. Opening a device closes the previous one first.
 * The script functions at the end only convert their arguments and results around the RedBook
 * calls, and all of it shares the single record returned by state().
 */
#include "platform/platformRedBook.h"

#include "console/console.h"
#include "console/consoleObject.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{
constexpr size_t kMaxErrorLength = 1023;

// devices owns its entries, which destroy deletes; current only points at a device and must be
// cleared before that device is deleted.
struct RedBookState
{
   std::vector<RedBookDevice*> devices;
   RedBookDevice* current = nullptr;
   std::string lastError;
};
RedBookState& state()
{
   static RedBookState instance;
   return instance;
}

// The current device, or null after setting the error that says so.
RedBookDevice* currentOrError()
{
   if (!state().current)
      RedBook::setLastError("No device is currently open");
   return state().current;
}
} // namespace

void RedBook::init()
{
   // No CD drive is reachable on this platform: the list stays empty.
}

void RedBook::destroy()
{
   // Has to come before the deletion, since it calls into the current device. With none open it
   // just sets the last error.
   close();
   for (RedBookDevice* device : state().devices)
      delete device;
   state().devices.clear();
   state().current = nullptr;
}

void RedBook::installDevice(RedBookDevice* device)
{
   if (device)
      state().devices.push_back(device);
}

RedBookDevice* RedBook::getCurrentDevice()
{
   return state().current;
}

U32 RedBook::getDeviceCount()
{
   return U32(state().devices.size());
}

const char* RedBook::getDeviceName(U32 index)
{
   if (index >= state().devices.size())
   {
      setLastError("Invalid device index");
      return "";
   }
   return state().devices[index]->mDeviceName.c_str();
}

bool RedBook::open(RedBookDevice* device)
{
   if (!device)
   {
      setLastError("Invalid device passed");
      return false;
   }
   close();
   // The device becomes current before its own open runs and stays current if that answers false,
   // until the next close, open or destroy.
   state().current = device;
   return device->open();
}

bool RedBook::openByName(const char* name)
{
   if (!name)
   {
      setLastError("Invalid device name");
      return false;
   }
   for (RedBookDevice* device : state().devices)
      if (strcasecmp(device->mDeviceName.c_str(), name) == 0)
         return open(device);
   setLastError("Failed to find device");
   return false;
}

bool RedBook::close()
{
   RedBookDevice* device = currentOrError();
   if (!device)
      return false;
   // Cleared before the device is asked to close, so none is current afterwards even if the device
   // answers false. The device stays in the list and can be opened again.
   state().current = nullptr;
   return device->close();
}

bool RedBook::play(U32 track)
{
   RedBookDevice* device = currentOrError();
   return device && device->play(track);
}

bool RedBook::stop()
{
   RedBookDevice* device = currentOrError();
   return device && device->stop();
}

bool RedBook::getTrackCount(U32* count)
{
   RedBookDevice* device = currentOrError();
   return device && device->getTrackCount(count);
}

bool RedBook::getVolume(F32* volume)
{
   RedBookDevice* device = currentOrError();
   return device && device->getVolume(volume);
}

bool RedBook::setVolume(F32 volume)
{
   RedBookDevice* device = currentOrError();
   return device && device->setVolume(volume);
}

void RedBook::setLastError(const char* text)
{
   if (!text || std::strlen(text) > kMaxErrorLength)
      text = "Invalid error string passed";
   state().lastError = text;
}

// The pointer goes into the stored string, so it holds only until the next setLastError.
const char* RedBook::getLastError()
{
   return state().lastError.c_str();
}

// Scripts hear only of a successful finish while a device is current; otherwise the call does
// nothing. The 2 counts the callback's name and its one argument.
void RedBook::handlePlayFinished(bool success)
{
   if (success && state().current)
      Con::executef(2, "RedBookCallback", "PlayFinished");
}

// --- script functions -----------------------------------------------------------------------

ConsoleFunction(redbookOpen, bool, 1, 2, "")
{
   // Without an argument the first device is opened. With an empty list the lookup by name finds
   // nothing, and "Failed to find device" replaces the "Invalid device index" set by
   // getDeviceName.
   if (argc == 1)
      return RedBook::openByName(RedBook::getDeviceName(0));
   return RedBook::openByName(argv[1]);
}

ConsoleFunction(redbookClose, bool, 1, 1, "")
{
   return RedBook::close();
}

ConsoleFunction(redbookPlay, bool, 2, 2, "")
{
   return RedBook::play(U32(std::atoi(argv[1])));
}

ConsoleFunction(redbookStop, bool, 1, 1, "")
{
   return RedBook::stop();
}

ConsoleFunction(redbookGetTrackCount, S32, 1, 1, "")
{
   U32 count = 0;
   return RedBook::getTrackCount(&count) ? S32(count) : 0;
}

ConsoleFunction(redbookGetVolume, F32, 1, 1, "")
{
   F32 volume = 0.0f;
   // A failure and a volume of zero both give 0 here.
   return RedBook::getVolume(&volume) ? volume : 0.0f;
}

ConsoleFunction(redbookSetVolume, bool, 2, 2, "")
{
   return RedBook::setVolume(F32(std::atof(argv[1])));
}

ConsoleFunction(redbookGetDeviceCount, S32, 1, 1, "")
{
   return S32(RedBook::getDeviceCount());
}

ConsoleFunction(redbookGetDeviceName, const char*, 2, 2, "")
{
   // A negative number turns into a huge index and gets the invalid index error; text that is not
   // a number counts as 0, the first device.
   return RedBook::getDeviceName(U32(std::atoi(argv[1])));
}

ConsoleFunction(redbookGetLastError, const char*, 1, 1, "")
{
   return RedBook::getLastError();
}
