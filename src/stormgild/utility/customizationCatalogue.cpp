/*
 * Loads lists of head textures and patterns from an XML file and builds texture names from
 * zero-based indexes into them. An index is the position among the accepted elements, so the order
 * in the file matters. Lookups answer out-of-range indexes with null or an empty string, also
 * before any load.
 */
#include "stormgild/utility/customizationCatalogue.h"

#include "stormgild/utility/xmlDocument.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>

namespace Thaumarchs
{
namespace
{
// A whole decimal number that fits an S32.
bool parseCount(const char* text, S32& value)
{
   if (!text || !*text)
      return false;
   // strtol sets errno on overflow but does not clear it on success, so an old error would
   // otherwise reject a good number.
   errno = 0;
   char* end = nullptr;
   long parsed = std::strtol(text, &end, 10);
   // The range test matters where long has 64 bits: 3000000000 parses there without an error but
   // does not fit an S32.
   if (*end != 0 || errno != 0 || parsed < S32_MIN || parsed > S32_MAX)
      return false;
   value = S32(parsed);
   return true;
}

// The first child named first and every element after it.
template <class Visit>
void forEachFrom(const TiXmlElement* parent, const char* first, Visit visit)
{
   if (!parent)
      return;
   // Only the first step filters by name; later siblings are visited whatever they are called.
   for (const TiXmlElement* walk = parent->FirstChildElement(first); walk;
        walk = walk->NextSiblingElement())
      visit(*walk);
}
} // namespace

bool CustomizationCatalogue::load(const std::string& path)
{
   // Cleared before loading, so a failed load leaves the catalogue empty rather than with old
   // entries.
   mPatterns.clear();
   mHeads.clear();
   std::shared_ptr<TiXmlDocument> document = loadXmlDocument(path);
   const TiXmlElement* root = document ? document->FirstChildElement("customizations") : nullptr;
   if (!root)
      return false;
   forEachFrom(root->FirstChildElement("head"), "instance", [&](const TiXmlElement& instance) {
      if (const char* texture = instance.Attribute("texture"))
         mHeads.emplace_back(texture);
   });
   forEachFrom(root->FirstChildElement("patterns"), "pattern", [&](const TiXmlElement& element) {
      Pattern pattern;
      const char* path = element.Attribute("path");
      // A pattern without a path or a valid count is skipped and takes no index, so those after it
      // move down by one.
      if (path && parseCount(element.Attribute("variations"), pattern.variations))
      {
         pattern.path = path;
         mPatterns.push_back(pattern);
      }
   });
   return true;
}

const CustomizationCatalogue::Pattern* CustomizationCatalogue::findPattern(S64 pattern,
                                                                           S64 variation) const
{
   if (pattern < 0 || pattern >= S64(mPatterns.size()))
      return nullptr;
   const Pattern& found = mPatterns[size_t(pattern)];
   // A count of 3 admits variations 0 to 2; a count of 0 or less admits none.
   return variation >= 0 && variation < found.variations ? &found : nullptr;
}

std::string CustomizationCatalogue::variationTexture(S64 pattern, S64 variation) const
{
   const Pattern* found = findPattern(pattern, variation);
   // File names count from 1: path "a/" with variation 0 gives "a/variation_1". No separator is
   // inserted after the path.
   return found ? found->path + "variation_" + std::to_string(variation + 1) : std::string();
}

std::string CustomizationCatalogue::glowTexture(S64 pattern, S64 variation) const
{
   const Pattern* found = findPattern(pattern, variation);
   return found ? found->path + "th_glow_head_" + std::to_string(variation + 1) + ".dds"
                : std::string();
}

std::string CustomizationCatalogue::headTexture(S64 head) const
{
   return head >= 0 && head < S64(mHeads.size()) ? mHeads[size_t(head)] : std::string();
}
} // namespace Thaumarchs
