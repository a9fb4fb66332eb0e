/*
 * Converts zone definitions between XML text and in-memory tables. Reading builds one set of
 * tables per zone and a record pointing into it, and returns both together, so the result must
 * outlive any use of the records' pointers. Writing goes the other way: the whole document is
 * built in memory, printed to a string and only then stored in the file. One list of text fields
 * drives both directions. Attributes and elements missing from the XML leave the defaults of the
 * records untouched.
 */
#include "stormgild/tools/island/zoneDefinition.h"

#include "platform/platformFile.h"
#include "platform/platformString.h"
#include "stormgild/utility/xmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace Thaumarchs
{
// --- numbers in the C locale ------------------------------------------------------------------

std::string zoneFloatText(F32 value)
{
   // to_chars prints as printf does in the C locale, whatever the process's.
   char buffer[64];
   // General format with precision 6 gives "0.5" for 0.5 and "1.23457e+06" for 1234567. to_chars
   // writes no terminating zero, so the string is built from the range up to result.ptr.
   const auto result = std::to_chars(buffer, buffer + sizeof(buffer), F64(value),
                                     std::chars_format::general, 6);
   return std::string(buffer, result.ptr);
}

F32 zoneFloatFromText(const char* text)
{
   // Created at the first call and kept for the life of the process. Plain strtod follows the
   // process locale: where that uses a decimal comma, "0.5" would stop at the point and read as 0.
   static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
   if (!text)
      return 0.0f;
   return F32(strtod_l(text, nullptr, cLocale));
}

namespace
{
// The text elements of a territory in the order they are written.
struct TextField
{
   const char* element;
   std::string TerritoryDefinition::*field;
};
// Order and position matter when writing: writeTerritory writes the first five entries, then level
// and maxlevel, then the rest. An entry inserted before "bonus" would push "bonus" behind the
// levels. Reading looks elements up by name and does not depend on the order.
const TextField kTextFields[] = {
   {"name", &TerritoryDefinition::name},
   {"icon", &TerritoryDefinition::icon},
   {"preferredingredient", &TerritoryDefinition::preferredIngredient},
   {"climate_maps", &TerritoryDefinition::climateMaps},
   {"bonus", &TerritoryDefinition::bonus},
   {"comment", &TerritoryDefinition::comment},
   {"description", &TerritoryDefinition::description},
   {"sound", &TerritoryDefinition::sound},
   {"territory_type", &TerritoryDefinition::territoryType},
};

bool onlyWhiteSpace(const char* text)
{
   for (; *text; ++text)
      if (!charIsSpace(*text))
         return false;
   return true;
}

// The text of the first child element of that name; null when it has none
// or only white space.
const char* childText(const TiXmlElement& parent, const char* name)
{
   const TiXmlElement* child = parent.FirstChildElement(name);
   const char* text = child ? child->GetText() : nullptr;
   return text && !onlyWhiteSpace(text) ? text : nullptr;
}

// An absent attribute leaves value as the caller set it, which is how the record defaults survive.
void readInt(const TiXmlElement& element, const char* attribute, S32& value)
{
   if (const char* text = element.Attribute(attribute))
      value = strToInt(text);
}

// Accepts a null element, so a missing "position" keeps all three coordinates without a test in
// readPosition.
void readFloat(const TiXmlElement* element, const char* attribute, F32& value)
{
   if (const char* text = element ? element->Attribute(attribute) : nullptr)
      value = zoneFloatFromText(text);
}

void readTerritory(const TiXmlElement& element, TerritoryTable& territories)
{
   const char* id = element.Attribute("id");
   if (!id)
      return;
   // Finds or creates the entry. A second "territory" with the same id continues the first: it
   // overwrites only the fields it gives and adds its neighbours to those already there.
   TerritoryDefinition& territory = territories[strToInt(id)];
   // Any letter case of "true" counts; every other value, "1" included, reads as false.
   if (const char* edge = element.Attribute("isedge"))
      territory.isEdge = strCompareNoCase(edge, "true") == 0;
   for (const TextField& text : kTextFields)
      if (const char* value = childText(element, text.element))
         territory.*text.field = value;
   if (const char* level = childText(element, "level"))
      territory.level = strToInt(level);
   if (const char* maxLevel = childText(element, "maxlevel"))
      territory.maxLevel = strToInt(maxLevel);
   for (const TiXmlElement* link = element.FirstChildElement("neighbor"); link;
        link = link->NextSiblingElement("neighbor"))
      if (const char* neighbour = link->Attribute("id"))
      {
         // Repeated links are dropped and the first keeps its place: ids 2, 3, 2 give 2, 3. Only
         // this territory's side of the link is stored; the other one needs its own "neighbor"
         // element.
         const S32 to = strToInt(neighbour);
         if (std::find(territory.neighbours.begin(), territory.neighbours.end(), to) ==
             territory.neighbours.end())
            territory.neighbours.push_back(to);
      }
}

void readPosition(const TiXmlElement& element, F32& x, F32& y, F32& z)
{
   const TiXmlElement* position = element.FirstChildElement("position");
   readFloat(position, "x", x);
   readFloat(position, "y", y);
   readFloat(position, "z", z);
}

void readMesh(const TiXmlElement& element, DynamicMeshTable& meshes)
{
   const char* name = element.Attribute("name");
   if (!name)
      return;
   // As with territories, a repeated name continues the existing record instead of starting a new
   // one.
   DynamicMeshDefinition& mesh = meshes[name];
   readInt(element, "id", mesh.type);
   readPosition(element, mesh.x, mesh.y, mesh.z);
   if (const TiXmlElement* rotation = element.FirstChildElement("rotation"))
      if (const char* text = rotation->GetText())
         mesh.rotation = zoneFloatFromText(text);
   // An empty element has no text, so a bare "scale" keeps the default 1, while text that does not
   // start with a number reads as 0.
   if (const TiXmlElement* scale = element.FirstChildElement("scale"))
      if (const char* text = scale->GetText())
         mesh.scale = zoneFloatFromText(text);
}

void readParticleSystem(const TiXmlElement& element, ParticleSystemTable& systems)
{
   const char* name = element.Attribute("name");
   if (!name)
      return;
   ParticleSystemDefinition& system = systems[name];
   if (const char* emitter = element.Attribute("emitter"))
      system.emitter = emitter;
   readPosition(element, system.x, system.y, system.z);
}

// Visits the children of that name in document order.
template <class Visit> void eachChild(const TiXmlElement& parent, const char* name, Visit visit)
{
   for (const TiXmlElement* child = parent.FirstChildElement(name); child;
        child = child->NextSiblingElement(name))
      visit(*child);
}

void readZone(const TiXmlElement& element, ZoneDefinitionFile& file)
{
   // The tables live on the heap so that their addresses hold when file.tables grows or the result
   // is moved. Kept by value in the vector, they would move at its next growth and leave earlier
   // zones pointing at freed memory.
   auto tables = std::make_unique<ZoneDefinitionFile::Tables>();
   ZoneDefinition zone;
   zone.territories = &tables->territories;
   zone.dynamicMeshes = &tables->dynamicMeshes;
   zone.particleSystems = &tables->particleSystems;
   if (const char* fileName = element.Attribute("filename"))
      zone.fileName = fileName;
   if (const char* name = element.Attribute("name"))
      zone.name = name;
   readInt(element, "id", zone.id);
   readInt(element, "soulshards", zone.soulShards);
   readInt(element, "level", zone.level);
   eachChild(element, "territory", [&](const TiXmlElement& e) { readTerritory(e, tables->territories); });
   eachChild(element, "dynamic_mesh", [&](const TiXmlElement& e) { readMesh(e, tables->dynamicMeshes); });
   eachChild(element, "particle_system",
             [&](const TiXmlElement& e) { readParticleSystem(e, tables->particleSystems); });
   // Both vectors grow together, so the tables of zones[i] are tables[i]. The tables are moved
   // last because the visits above still fill them through the pointer.
   file.zones.push_back(std::move(zone));
   file.tables.push_back(std::move(tables));
}

ZoneDefinitionFile readDocument(const TiXmlDocument* document)
{
   ZoneDefinitionFile file;
   const TiXmlElement* map = document ? document->FirstChildElement("battlemap") : nullptr;
   if (map)
      eachChild(*map, "zone", [&](const TiXmlElement& zone) { readZone(zone, file); });
   return file;
}

// --- writing ----------------------------------------------------------------------------------

TiXmlElement& addChild(TiXmlNode& parent, const char* name)
{
   // LinkEndChild takes ownership of the new element and returns it, so callers must not delete
   // it; it goes when the document does.
   return *parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

// An empty text still gets its element, written without content, which reads back as the empty
// default.
void addText(TiXmlNode& parent, const char* name, const std::string& text)
{
   TiXmlElement& element = addChild(parent, name);
   if (!text.empty())
      element.LinkEndChild(new TiXmlText(text));
}

void addPosition(TiXmlNode& parent, F32 x, F32 y, F32 z)
{
   TiXmlElement& position = addChild(parent, "position");
   position.SetAttribute("x", zoneFloatText(x));
   position.SetAttribute("y", zoneFloatText(y));
   position.SetAttribute("z", zoneFloatText(z));
}

void writeTerritory(TiXmlElement& zone, S32 id, const TerritoryDefinition& territory)
{
   TiXmlElement& element = addChild(zone, "territory");
   element.SetAttribute("id", std::to_string(id));
   element.SetAttribute("isedge", territory.isEdge ? "true" : "false");
   for (size_t i = 0; i < 5; ++i) // "name" .. "bonus"
      addText(element, kTextFields[i].element, territory.*kTextFields[i].field);
   addText(element, "level", std::to_string(territory.level));
   addText(element, "maxlevel", std::to_string(territory.maxLevel));
   for (size_t i = 5; i < std::size(kTextFields); ++i) // "comment" .. "territory_type"
      addText(element, kTextFields[i].element, territory.*kTextFields[i].field);
   for (S32 neighbour : territory.neighbours)
      addChild(element, "neighbor").SetAttribute("id", std::to_string(neighbour));
}

void writeZone(TiXmlElement& map, const ZoneDefinition& zone)
{
   TiXmlElement& element = addChild(map, "zone");
   element.SetAttribute("filename", zone.fileName);
   element.SetAttribute("id", std::to_string(zone.id));
   element.SetAttribute("name", zone.name);
   element.SetAttribute("soulshards", std::to_string(zone.soulShards));
   element.SetAttribute("level", std::to_string(zone.level));
   // A null table writes no elements, yet the zone keeps its header. The maps iterate in key
   // order, so the output does not depend on the order in which entries were added.
   if (zone.territories)
      for (const auto& [id, territory] : *zone.territories)
         writeTerritory(element, id, territory);
   if (zone.dynamicMeshes)
      for (const auto& [name, mesh] : *zone.dynamicMeshes)
      {
         TiXmlElement& meshElement = addChild(element, "dynamic_mesh");
         meshElement.SetAttribute("name", name);
         // For a mesh the "id" attribute holds its type number; the name is its key.
         meshElement.SetAttribute("id", std::to_string(mesh.type));
         addPosition(meshElement, mesh.x, mesh.y, mesh.z);
         addText(meshElement, "rotation", zoneFloatText(mesh.rotation));
         addText(meshElement, "scale", zoneFloatText(mesh.scale));
      }
   if (zone.particleSystems)
      for (const auto& [name, system] : *zone.particleSystems)
      {
         TiXmlElement& systemElement = addChild(element, "particle_system");
         systemElement.SetAttribute("name", name);
         systemElement.SetAttribute("emitter", system.emitter);
         addPosition(systemElement, system.x, system.y, system.z);
      }
}
} // namespace

ZoneDefinitionFile parseZoneDefinitions(const std::string& text)
{
   // Needed before the parse, when text nodes are built: with condensing on, line breaks in a
   // comment or description would turn into single blanks.
   TiXmlBase::SetCondenseWhiteSpace(false);
   return readDocument(parseXmlDocument("zones", text).get());
}

ZoneDefinitionFile readZoneDefinitions(const std::string& path)
{
   TiXmlBase::SetCondenseWhiteSpace(false);
   // The returned pointer lives until the end of this expression, and readDocument copies the
   // strings it takes, so no result refers to the document afterwards.
   return readDocument(loadXmlFile(path).get());
}

std::string printZoneDefinitions(const std::vector<ZoneDefinition>& zones)
{
   TiXmlDocument document;
   TiXmlElement& map = addChild(document, "battlemap");
   for (const ZoneDefinition& zone : zones)
      writeZone(map, zone);
   TiXmlPrinter printer;
   document.Accept(&printer);
   // The text belongs to the printer, so it is copied out before the printer goes.
   return std::string(printer.CStr(), printer.Size());
}

bool writeZoneDefinitions(const std::vector<ZoneDefinition>& zones, const std::string& path)
{
   // Printed in full before the open, so the existing file is not touched while the document is
   // being built.
   const std::string text = printZoneDefinitions(zones);
   File file;
   if (file.open(path.c_str(), File::Write) != File::Ok)
      return false;
   const bool written = file.write(U32(text.size()), text.data(), nullptr) == File::Ok;
   // close stands left of && so that it runs even after a failed write; a close that does not end
   // in Closed also makes the answer false.
   return file.close() == File::Closed && written;
}
} // namespace Thaumarchs
