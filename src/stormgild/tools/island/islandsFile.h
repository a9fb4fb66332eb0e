// The islands file "vexa/data/islands/islands.xml" (a plain file of the
// working folder, read by the island tools only): the islands the tools can
// open and the choices of a territory's bonus, preferred ingredient and
// climate maps.
//
//   <islands>
//     <island filename="island1"/>       an island's base file name
//     <bonus>Gold +10%</bonus>           a bonus choice
//     <ingredient>Salt</ingredient>      a preferred ingredient choice
//     <climate_maps>north</climate_maps> a climate map set
//   </islands>
//
// Entries of each kind keep document order; texts keep their blanks.
#pragma once

#include <string>
#include <vector>

namespace Thaumarchs
{
inline constexpr const char* IslandsFilePath = "vexa/data/islands/islands.xml";

// The "filename" of every "island" in order (an empty one included, one
// without skipped); empty when the file cannot be read or has no "islands".
std::vector<std::string> readIslandList(const std::string& path = IslandsFilePath);

struct IslandChoices
{
   bool loaded = false;      // the file could be read and parsed
   bool hasIslands = false;  // it has an "islands" element
   std::vector<std::string> bonuses;
   std::vector<std::string> ingredients;
   std::vector<std::string> climateMaps;
};
// The texts of the "bonus", "ingredient" and "climate_maps" entries whose
// first child is text, in order.
IslandChoices readIslandChoices(const std::string& path = IslandsFilePath);
} // namespace Thaumarchs
