// CustomizationCatalogue: the head textures and cloak patterns a hero's
// customisation indices point into, read from
// "vexa/client/customization/cusomization.xml":
//
//   <customizations>
//     <head> <instance texture="..."/> ... </head>
//     <patterns> <pattern path="vexa/data/units/cloak_" variations="3"/> ... </patterns>
//   </customizations>
//
// Within "head" (and "patterns") the first "instance" (or "pattern") and every
// element after it are read in order; one that lacks a required attribute,
// or whose variation count is not a decimal number, is skipped.
//
// Indices come from the game server: any index outside the catalogue names
// no texture (the empty text) and the unit keeps its default.
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class CustomizationCatalogue
{
public:
   static constexpr const char* DefaultPath = "vexa/client/customization/cusomization.xml";

   struct Pattern
   {
      std::string path;
      S32 variations = 0;
   };

   // False, leaving the catalogue empty, when the file cannot be read or has
   // no "customizations" element.
   bool load(const std::string& path = DefaultPath);

   // pattern path + "variation_" + (variation + 1).
   std::string variationTexture(S64 pattern, S64 variation) const;
   // pattern path + "th_glow_head_" + (variation + 1) + ".dds".
   std::string glowTexture(S64 pattern, S64 variation) const;
   std::string headTexture(S64 head) const;

   const std::vector<Pattern>& getPatterns() const { return mPatterns; }
   const std::vector<std::string>& getHeads() const { return mHeads; }

private:
   const Pattern* findPattern(S64 pattern, S64 variation) const;

   std::vector<Pattern> mPatterns;
   std::vector<std::string> mHeads;
};
} // namespace Thaumarchs
