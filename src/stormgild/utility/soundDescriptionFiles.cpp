// The readers of the sound description files (formats in the header).
#include "stormgild/utility/soundDescriptionFiles.h"

#include "stormgild/utility/xmlDocument.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>

namespace Thaumarchs
{
namespace
{
// The file's root element of that name, read with white space kept.
const TiXmlElement* loadRoot(const std::string& path, const char* rootName,
                             std::shared_ptr<TiXmlDocument>& document)
{
   // This switch is static in TinyXML, so it must be set before the parse and stays off for later
   // documents as well.
   TiXmlBase::SetCondenseWhiteSpace(false);
   // The document goes back through the reference because the returned element lives inside it;
   // the caller has to keep it until it has finished with the root.
   document = loadXmlDocument(path);
   return document ? document->FirstChildElement(rootName) : nullptr;
}

// Accepting a null element lets callers pass the result of FirstChildElement unchecked.
std::string attributeText(const TiXmlElement* element, const char* name)
{
   const char* value = element ? element->Attribute(name) : nullptr;
   return value ? value : "";
}

// The "value" attribute of the child of that name; null when either is missing.
const char* childValue(const TiXmlElement* parent, const char* childName)
{
   const TiXmlElement* child = parent->FirstChildElement(childName);
   return child ? child->Attribute("value") : nullptr;
}

// The value must not be null, since strcmp would read through it; callers test it first.
bool isTrue(const char* value)
{
   return std::strcmp(value, "true") == 0;
}

// "ambient", "voice", "effect", "music": channels 1 to 4; anything else 0.
S32 channelOf(const char* word)
{
   const char* const kinds[] = {"ambient", "voice", "effect", "music"};
   // A null word matches nothing. "voice" at index 1 gives channel 2, which leaves 0 free to mean
   // "no known word", as overrideSettings relies on.
   for (S32 i = 0; i < 4; ++i)
      if (word && std::strcmp(word, kinds[i]) == 0)
         return i + 1;
   return 0;
}

// The "path" of the first "data" child, with a final "/" when not empty.
std::string readDataPath(const TiXmlElement* root)
{
   std::string path = attributeText(root->FirstChildElement("data"), "path");
   // "snd" becomes "snd/", so names can simply be appended. An empty path stays empty, because a
   // lone "/" would turn relative names into absolute ones.
   if (!path.empty() && path.back() != '/')
      path += '/';
   return path;
}

std::vector<std::string> readFileList(const TiXmlElement* root, const char* listName,
                                      const std::string& dataPath)
{
   std::vector<std::string> files;
   const TiXmlElement* list = root->FirstChildElement(listName);
   // A missing list gives an empty result, and a "file" without a path is skipped. With data path
   // "snd/", the path "a.xml" is stored as "snd/a.xml".
   for (const TiXmlElement* file = list ? list->FirstChildElement("file") : nullptr; file;
        file = file->NextSiblingElement("file"))
      if (const char* path = file->Attribute("path"))
         files.push_back(dataPath + path);
   return files;
}

// Numbers are 0 and flags false when their element or value is missing.
SoundDescription readDescription(const TiXmlElement* element)
{
   // The fresh record supplies the fields that no element sets here, such as the cone angles, the
   // environment level and the priority.
   SoundDescription description{attributeText(element, "name"), freshSoundParameters()};
   Audio::Description& p = description.parameters;
   auto number = [element](const char* name)
   {
      const char* value = childValue(element, name);
      return value ? F32(std::atof(value)) : 0.0f;
   };
   auto flag = [element](const char* name)
   {
      const char* value = childValue(element, name);
      return value && isTrue(value);
   };
   // These assignments replace the fresh values even when the element is absent: a description
   // without "volume" ends with 0, not 1, and one without "maxdistance" with 0, not 100.
   p.mVolume = number("volume");
   p.mReferenceDistance = number("referencedistance");
   p.mMaxDistance = number("maxdistance");
   p.mIsLooping = flag("loop");
   p.mIs3D = flag("is3d");
   const TiXmlElement* stream = element->FirstChildElement("stream");
   // Presence alone is enough here: an empty "stream" element turns streaming on, while
   // value="false" or no element at all leaves it off.
   p.mIsStreaming = stream && (!stream->Attribute("value") || isTrue(stream->Attribute("value")));
   // No "audiotype" element means channel 3, the effects; an element with an unknown word or no
   // value gives 0.
   p.mType = element->FirstChildElement("audiotype") ? channelOf(childValue(element, "audiotype"))
                                                      : 3;
   return description;
}

// Only the settings a profile names change what its description gave.
void overrideSettings(const TiXmlElement* element, Audio::Description& p)
{
   // The tables pair an element name with a member pointer, so a further number or flag needs just
   // one more row.
   const struct
   {
      const char* name;
      F32 Audio::Description::*field;
   } numbers[] = {{"volume", &Audio::Description::mVolume},
                  {"referencedistance", &Audio::Description::mReferenceDistance},
                  {"maxdistance", &Audio::Description::mMaxDistance}};
   const struct
   {
      const char* name;
      bool Audio::Description::*field;
   } flags[] = {{"loop", &Audio::Description::mIsLooping},
                {"is3d", &Audio::Description::mIs3D},
                {"stream", &Audio::Description::mIsStreaming}};
   // A value that is present but empty still counts as named, and atof turns it into 0.
   for (const auto& n : numbers)
      if (const char* value = childValue(element, n.name))
         p.*n.field = F32(std::atof(value));
   // Unlike in readDescription, a "stream" element without a value changes nothing here.
   for (const auto& f : flags)
      if (const char* value = childValue(element, f.name))
         p.*f.field = isTrue(value);
   // An unknown word gives 0 and keeps the inherited channel, so a profile cannot set channel 0
   // itself.
   if (S32 channel = channelOf(childValue(element, "audiotype")))
      p.mType = channel;
}

// Settings are layered: fresh values, then the named description, then the profile's own elements.
// With a description of volume 0.5 and maxdistance 50, a profile that names only volume 0.8 ends
// with 0.8 and 50.
SoundProfileDefinition readProfile(const TiXmlElement* element, const std::string& dataPath,
                                   const std::vector<SoundDescription>& descriptions)
{
   SoundProfileDefinition profile{attributeText(element, "name"), freshSoundParameters(), ""};
   // Without the attribute the file stays empty, so it never holds the bare data path.
   if (const char* file = element->Attribute("file"))
      profile.file = dataPath + file;
   // An unknown description name leaves the fresh values, with volume 1 and channel 0. A found one
   // is copied, so the profile does not depend on the vector afterwards.
   if (const char* name = element->Attribute("description"))
      if (const Audio::Description* found = findSoundDescription(descriptions, name))
         profile.parameters = *found;
   overrideSettings(element, profile.parameters);
   return profile;
}

SoundUnitLinks readUnit(const TiXmlElement* element)
{
   SoundUnitLinks unit{attributeText(element, "name"), {}};
   // A link lacking an attribute is still added, with empty text in that place.
   for (const TiXmlElement* link = element->FirstChildElement("link"); link;
        link = link->NextSiblingElement("link"))
      unit.links.push_back({attributeText(link, "type"), attributeText(link, "action")});
   return unit;
}
} // namespace

// The common starting point of readDescription and readProfile; a change here reaches each profile
// that names no known description.
Audio::Description freshSoundParameters()
{
   Audio::Description p;
   p.mVolume = 1.0f;
   p.mIsLooping = p.mIsStreaming = p.mIs3D = false;
   p.mReferenceDistance = 100.0f;
   p.mMaxDistance = 100.0f;
   p.mConeInsideAngle = 360;
   p.mConeOutsideAngle = 360;
   p.mConeOutsideVolume = 1.0f;
   p.mConeVector = Point3F(0.0f, 0.0f, 1.0f);
   p.mEnvironmentLevel = 1.0f;
   p.mLoopCount = 0;
   p.mMinLoopGap = p.mMaxLoopGap = 0;
   p.mType = 0;
   p.mPriority = 0.0f;
   return p;
}

bool readSoundFileLists(const std::string& path, SoundFileLists& lists)
{
   std::shared_ptr<TiXmlDocument> document;
   const TiXmlElement* root = loadRoot(path, "files", document);
   if (!root)
      return false;
   // The data path has to be read first, as the three lists are prefixed with it. The lists are
   // replaced, not extended.
   lists.dataPath = readDataPath(root);
   lists.descriptionFiles = readFileList(root, "descriptionfiles", lists.dataPath);
   lists.actionFiles = readFileList(root, "actionfiles", lists.dataPath);
   lists.definitionFiles = readFileList(root, "definitionfiles", lists.dataPath);
   return true;
}

// Several files can be gathered into one vector by repeated calls; on equal names the file read
// first wins the lookup.
bool readSoundDescriptions(const std::string& path, std::vector<SoundDescription>& descriptions)
{
   std::shared_ptr<TiXmlDocument> document;
   const TiXmlElement* root = loadRoot(path, "descriptions", document);
   if (!root)
      return false;
   for (const TiXmlElement* element = root->FirstChildElement("description"); element;
        element = element->NextSiblingElement("description"))
      descriptions.push_back(readDescription(element));
   return true;
}

// The actions: the first "action" element and every element after it.
bool readSoundActions(const std::string& path, SoundActions& result,
                      const std::vector<SoundDescription>& descriptions)
{
   std::shared_ptr<TiXmlDocument> document;
   const TiXmlElement* root = loadRoot(path, "actions", document);
   if (!root)
      return false;
   // The data path is overwritten while the actions are appended. After several files it is that
   // of the last one, but each profile's file name already carries its own prefix.
   result.dataPath = readDataPath(root);
   // The step to the next sibling ignores the element name, so "data" has to stand before the
   // first action; placed later it would become an action with an empty name.
   for (const TiXmlElement* element = root->FirstChildElement("action"); element;
        element = element->NextSiblingElement())
   {
      SoundAction action{attributeText(element, "name"), {}};
      for (const TiXmlElement* profile = element->FirstChildElement("profile"); profile;
           profile = profile->NextSiblingElement("profile"))
         action.profiles.push_back(readProfile(profile, result.dataPath, descriptions));
      result.actions.push_back(std::move(action));
   }
   return true;
}

// The units, then the first "profile" element and every element after it.
bool readSoundDefinitions(const std::string& path, SoundDefinitions& result,
                          const std::vector<SoundDescription>& descriptions)
{
   std::shared_ptr<TiXmlDocument> document;
   const TiXmlElement* root = loadRoot(path, "definitions", document);
   if (!root)
      return false;
   result.dataPath = readDataPath(root);
   for (const TiXmlElement* unit = root->FirstChildElement("unit"); unit;
        unit = unit->NextSiblingElement("unit"))
      result.units.push_back(readUnit(unit));
   // This loop also takes siblings of other names: a unit placed after the first profile would be
   // read by both loops.
   for (const TiXmlElement* element = root->FirstChildElement("profile"); element;
        element = element->NextSiblingElement())
      result.profiles.push_back(readProfile(element, result.dataPath, descriptions));
   return true;
}

// The result points into the vector, so it is valid only until the vector is changed or destroyed.
const Audio::Description* findSoundDescription(const std::vector<SoundDescription>& descriptions,
                                               const std::string& name)
{
   for (const SoundDescription& description : descriptions)
      if (description.name == name)
         return &description.parameters;
   return nullptr;
}
} // namespace Thaumarchs
