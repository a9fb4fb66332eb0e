#include "stormgild/ambience/soundManager.h"

#include "stormgild/utility/xmlDocument.h"

namespace Thaumarchs
{
namespace
{
U32 gFpsLimit = 0;
}

std::shared_ptr<SoundManager> SoundManager::getInstance()
{
   static std::shared_ptr<SoundManager> instance(new SoundManager);
   return instance;
}

bool SoundManager::loadFile(const std::string& path)
{
   // The sound descriptions are read with the sound file format; until then
   // the file has to be a readable XML document (through the resource
   // manager, so a mod's archive may hold it).
   mLoaded = loadXmlDocument(path) != nullptr;
   return mLoaded;
}

void SoundManager::shutdown()
{
   mLoaded = false;
}

void setFpsLimit(U32 limit)
{
   gFpsLimit = limit;
}

U32 getFpsLimit()
{
   return gFpsLimit;
}
} // namespace Thaumarchs
