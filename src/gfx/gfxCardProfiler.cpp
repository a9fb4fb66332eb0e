/*
 * Splits a driver's OpenGL strings into a card identity, keeps a hash table of named integers for
 * the card, and runs profile scripts that may change those integers. Control starts at init, which
 * has the back end fill the table through setupCardCapabilities and only then loads the scripts,
 * so that a script's value replaces the driver's. Scripts come back in through the console
 * functions at the end, which look up the active device's profiler and call setCapability on it.
 * Lookups ask queryProfile before the table, so an answer from the back end hides whatever was
 * recorded.
 */
#include "gfx/gfxCardProfiler.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstring>

// --- identity ---------------------------------------------------------------------------

namespace
{
// The words of a text, split at blanks.
std::vector<std::string> wordsOf(const char* text)
{
   // Runs of blanks give no empty words, and a text that is empty or all blanks gives an empty
   // list.
   std::vector<std::string> words;
   std::string word;
   for (const char* p = text; ; ++p)
   {
      if (*p && *p != ' ' && *p != '\t')
      {
         word += *p;
         continue;
      }
      // The terminating zero passes through here as a blank does, which is what stores the last
      // word before the return.
      if (!word.empty())
         words.push_back(word);
      word.clear();
      if (!*p)
         return words;
   }
}
} // namespace

GFXCardIdentity GFXCardIdentity::fromGLStrings(const char* glVendor, const char* glRenderer,
                                               const char* glVersion)
{
   GFXCardIdentity identity;
   identity.renderer = "OpenGL";
   identity.vendor = glVendor ? glVendor : "";
   identity.card = glRenderer ? glRenderer : "";
   std::vector<std::string> words = wordsOf(glVersion ? glVersion : "");
   if (!words.empty())
      identity.version = words.front();
   // There is no break, so the last match wins: "4.5 (Compatibility Profile) Mesa 22.3.6" starts
   // as "4.5", skips the three words that begin with a bracket or a letter, and ends as "22.3.6".
   for (size_t i = 1; i < words.size(); ++i)
      if (charIsDigit(words[i][0]))
         identity.version = words[i];
   return identity;
}

// --- capabilities -----------------------------------------------------------------------

GFXCardProfiler::~GFXCardProfiler()
{
   for (Node* head : mBuckets)
      while (Node* node = head)
      {
         // The link is read before the node is deleted; head is a copy, so the table itself keeps
         // its old pointers until it is destroyed.
         head = node->next;
         delete node;
      }
}

GFXCardProfiler::Node* GFXCardProfiler::findNode(const char* name) const
{
   // The table has no buckets until the first setCapability, and the modulo below would then
   // divide by zero.
   if (mBuckets.empty())
      return nullptr;
   for (Node* node = mBuckets[StringTable::hashString(name) % mBuckets.size()]; node;
        node = node->next)
      if (!strCompare(node->name.c_str(), name))
         return node;
   return nullptr;
}

// Moves every node to its bucket of the new table, keeping runs of nodes of
// one name together and in order.
void GFXCardProfiler::rehash(U32 buckets)
{
   std::vector<Node*> table(buckets, nullptr);
   // The last node of each new bucket, so that nodes are appended. Inserting at the head instead
   // would reverse the order of a chain.
   std::vector<Node*> tails(buckets, nullptr);
   for (Node* head : mBuckets)
      while (Node* node = head)
      {
         head = node->next;
         // The node becomes the end of its new chain, so its old link has to go or it would drag
         // the old chain along.
         node->next = nullptr;
         U32 bucket = StringTable::hashString(node->name.c_str()) % buckets;
         (tails[bucket] ? tails[bucket]->next : table[bucket]) = node;
         tails[bucket] = node;
      }
   // The nodes have moved, not been copied; the old array of pointers is freed with the local
   // vector and deletes no node.
   mBuckets.swap(table);
}

U32 GFXCardProfiler::getCapability(const char* name, U32 defaultValue)
{
   // Read only when queryProfile returns true, so a back end that answers true must have set it.
   U32 value;
   if (queryProfile(name, value))
      return value;
   const Node* node = findNode(name);
   return node ? node->value : defaultValue;
}

void GFXCardProfiler::setCapability(const char* name, U32 value)
{
   // An existing node is updated in place and leaves the count alone, so a name occurs once in the
   // table.
   if (Node* node = findNode(name))
   {
      Con::warnf("GFXCardProfiler (%s) - Setting capability '%s' multiple times.",
                 getRendererString(), name);
      node->value = value;
      return;
   }
   Con::warnf("GFXCardProfiler (%s) - Setting capability '%s' to %d.", getRendererString(), name,
              value);
   // Grows before the insertion. With no buckets and a count of 0 the test already holds, so the
   // first capability creates the table.
   if (mCount >= mBuckets.size())
      rehash(nextBucketCount(mCount + 1));
   // The reference into the table is taken only after a possible rehash, which swaps the array it
   // points into.
   Node*& bucket = mBuckets[StringTable::hashString(name) % mBuckets.size()];
   bucket = new Node{bucket, name, value};
   ++mCount;
}

// --- profile scripts --------------------------------------------------------------------

std::string GFXCardProfiler::keepAlphaNumeric(const char* text)
{
   std::string kept;
   for (const char* p = text ? text : ""; *p; ++p)
      if (charIsAlNum(*p))
         kept += *p;
   return kept;
}

void GFXCardProfiler::init()
{
   Con::printf("Initializing GFXCardProfiler (%s)", getRendererString());
   Con::printf("   o Vendor : '%s'", getVendorString());
   Con::printf("   o Card   : '%s'", getCardString());
   Con::printf("   o Version: '%s'", getVersionString());
   Con::printf("   - Scanning card capabilities...");
   // The capabilities must be in the table before the scripts run, or the driver's values would
   // overwrite those of the scripts.
   setupCardCapabilities();
   Con::printf("   - Loading card profiles...");
   // The names become parts of a file name, so blanks, dots and slashes are dropped: version
   // "22.3.6" is looked up as "2236".
   loadProfileScripts(keepAlphaNumeric(getRendererString()).c_str(),
                      keepAlphaNumeric(getVendorString()).c_str(),
                      keepAlphaNumeric(getCardString()).c_str(),
                      keepAlphaNumeric(getVersionString()).c_str());
}

void GFXCardProfiler::loadProfileScripts(const char* renderer, const char* vendor,
                                         const char* card, const char* version)
{
   // A name longer than 511 characters is cut by snprintf, extension included, and is then looked
   // up in its cut form.
   char name[512];
   // Each script that exists runs, not just the best match. The order matters, because a later
   // script's setCapability replaces the value of an earlier one.
   std::snprintf(name, sizeof(name), "%s.cs", renderer);
   loadProfileScript(name);
   std::snprintf(name, sizeof(name), "%s.%s.cs", renderer, vendor);
   loadProfileScript(name);
   std::snprintf(name, sizeof(name), "%s.%s.%s.cs", renderer, vendor, card);
   loadProfileScript(name);
   std::snprintf(name, sizeof(name), "%s.%s.%s.%s.cs", renderer, vendor, card, version);
   loadProfileScript(name);
}

void GFXCardProfiler::loadProfileScript(const char* fileName)
{
   const char* profilePath = Con::getVariable("$Pref::Video::ProfilePath");
   // The path is copied into a string at once, so nothing here depends on how long the console
   // keeps the variable's text. A null and an empty variable both select "profile".
   const std::string path =
       std::string(profilePath && *profilePath ? profilePath : "profile") + "/" + fileName;
   ResManager* manager = ResManager::get();
   Stream* stream = manager ? manager->openStreamByPath(path.c_str()) : nullptr;
   // A missing script is normal for most cards, so it costs a warning and loading goes on with the
   // next name. No resource manager counts as missing too.
   if (!stream)
   {
      Con::warnf("      - No card profile %s exists", path.c_str());
      return;
   }
   Con::printf("      - Loading card profile %s", path.c_str());
   const U32 size = stream->getStreamSize();
   // The string keeps a zero after its size characters, so the evaluator gets a terminated text
   // although the file holds none.
   std::string script(size, '\0');
   bool read = stream->readBytes(size, script.data());
   // Closed on both outcomes of the read and before the script runs, so the script finds no stream
   // of its own file held open. A failed read runs nothing.
   manager->closeStream(stream);
   if (read)
      Con::evaluate(script.c_str(), false, path.c_str());
}

// --- the driver's profiler ----------------------------------------------------------------

GFXDriverCardProfiler::GFXDriverCardProfiler(
    GFXCardIdentity identity, std::vector<std::pair<std::string, U32>> capabilities)
    : mIdentity(std::move(identity)), mCapabilities(std::move(capabilities))
{
}

void GFXDriverCardProfiler::setupCardCapabilities()
{
   // Goes through setCapability, so a name listed twice ends with its later value.
   for (const auto& capability : mCapabilities)
      setCapability(capability.first.c_str(), capability.second);
}

// --- script functions of the namespace GFXCardProfiler ------------------------------------

namespace
{
GFXCardProfiler* activeProfiler()
{
   // Null without a device and also for a device that has no profiler yet; the callers must test
   // for it.
   GFXDevice* device = GFXDevice::getActive();
   GFXCardProfiler* profiler = device ? device->getCardProfiler() : nullptr;
   if (!profiler)
      Con::errorf("GFXCardProfiler - there is no graphics device.");
   return profiler;
}

// The getter is a template argument, so one body serves four console functions, and the call still
// reaches the back end's override.
template <const char* (GFXCardProfiler::*Get)() const>
const char* profilerString(SimObject*, S32, const char**)
{
   GFXCardProfiler* profiler = activeProfiler();
   return profiler ? (profiler->*Get)() : "";
}

void profilerSetCapability(SimObject*, S32, const char** argv)
{
   // The script's value is reduced to 1 or 0 here, while C++ callers can record any integer.
   if (GFXCardProfiler* profiler = activeProfiler())
      profiler->setCapability(argv[1], strToBool(argv[2]) ? 1 : 0);
}

ConsoleRegistration gProfilerGetVersion("GFXCardProfiler", "getVersion",
                                        profilerString<&GFXCardProfiler::getVersionString>, "",
                                        1, 1);
ConsoleRegistration gProfilerGetCard("GFXCardProfiler", "getCard",
                                     profilerString<&GFXCardProfiler::getCardString>, "", 1, 1);
ConsoleRegistration gProfilerGetVendor("GFXCardProfiler", "getVendor",
                                       profilerString<&GFXCardProfiler::getVendorString>, "", 1,
                                       1);
ConsoleRegistration gProfilerGetRenderer("GFXCardProfiler", "getRenderer",
                                         profilerString<&GFXCardProfiler::getRendererString>, "",
                                         1, 1);
// The limits count the function's own name as argv[0], so 3 means a name and a value.
ConsoleRegistration gProfilerSetCapability("GFXCardProfiler", "setCapability",
                                           profilerSetCapability, "", 3, 3);
} // namespace
