// SoundManager: the game's managed sounds, described by "vexa/data/soundfiles.xml".
// A singleton, created on first use; shut down before the engine.
#pragma once

#include "platform/types.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
class SoundManager
{
public:
   static std::shared_ptr<SoundManager> getInstance();

   bool loadFile(const std::string& path);
   // Stops and releases every sound.
   void shutdown();
   bool isLoaded() const { return mLoaded; }

private:
   bool mLoaded = false;
};

// The frame-rate limit of the main loop (0 = none), set and read by the script
// functions SetFpsLimit and GetFpsLimit.
void setFpsLimit(U32 limit);
U32 getFpsLimit();
} // namespace Thaumarchs
