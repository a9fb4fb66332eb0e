/*
 * Reads the islands XML through TinyXML and copies the wanted texts into strings, so results do
 * not depend on the parsed document. Both readers go the same way: load the file, find its root
 * element, then walk the direct children of one name. A file that fails to load and one without
 * the root element both give empty lists.
 */
#include "stormgild/tools/island/islandsFile.h"

#include "stormgild/utility/xmlDocument.h"

#include <tinyxml.h>

namespace Thaumarchs
{
namespace
{
// The file's first "islands" element, null when there is none.
const TiXmlElement* islandsElement(const std::shared_ptr<TiXmlDocument>& document)
{
   return document ? document->FirstChildElement("islands") : nullptr;
}

std::shared_ptr<TiXmlDocument> loadIslandsFile(const std::string& path)
{
   // TinyXML reads this process-wide flag while parsing, so it is set before the load; condensed
   // texts would lose their leading and repeated blanks.
   TiXmlBase::SetCondenseWhiteSpace(false);
   return loadXmlFile(path);
}

std::vector<std::string> textsOf(const TiXmlElement& islands, const char* name)
{
   std::vector<std::string> texts;
   for (const TiXmlElement* entry = islands.FirstChildElement(name); entry;
        entry = entry->NextSiblingElement(name))
      if (const char* text = entry->GetText())
         texts.push_back(text);
   return texts;
}
} // namespace

std::vector<std::string> readIslandList(const std::string& path)
{
   std::vector<std::string> names;
   const std::shared_ptr<TiXmlDocument> document = loadIslandsFile(path);
   const TiXmlElement* islands = islandsElement(document);
   if (!islands)
      return names;
   for (const TiXmlElement* island = islands->FirstChildElement("island"); island;
        island = island->NextSiblingElement("island"))
      if (const char* name = island->Attribute("filename"))
         names.push_back(name);
   return names;
}

IslandChoices readIslandChoices(const std::string& path)
{
   IslandChoices choices;
   const std::shared_ptr<TiXmlDocument> document = loadIslandsFile(path);
   // Set before the root check, so a well-formed file without "islands" gives loaded true and
   // hasIslands false.
   choices.loaded = document != nullptr;
   const TiXmlElement* islands = islandsElement(document);
   choices.hasIslands = islands != nullptr;
   if (!islands)
      return choices;
   choices.bonuses = textsOf(*islands, "bonus");
   choices.ingredients = textsOf(*islands, "ingredient");
   choices.climateMaps = textsOf(*islands, "climate_maps");
   return choices;
}
} // namespace Thaumarchs
