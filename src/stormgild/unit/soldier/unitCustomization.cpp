// A unit's customisation: glow and head textures on its materials, and the
// images the customisation names.
#include "stormgild/unit/soldier/unit.h"

#include "stormgild/unit/body/unitResources.h"
#include "stormgild/utility/customizationCatalogue.h"
#include "stormgild/utility/unitCustomizeData.h"

namespace Thaumarchs
{
namespace
{
constexpr const char* kFallbackTexture = "vexa/data/DummyTexture.png";
} // namespace

void Unit::applyCustomization()
{
   if (!mCustomization)
      return;
   // Read again every time: units are customised once, when they appear.
   CustomizationCatalogue catalogue;
   catalogue.load();
   const std::string glow =
      catalogue.glowTexture(S64(mCustomization->getPatternIndex()), S64(mCustomization->getVariationIndex()));
   const std::string head = catalogue.headTexture(S64(mCustomization->getHeadIndex()));
   // An empty name leaves its stage as it is.
   Vector<const char*> textures;
   textures.push_back(glow.c_str());
   textures.push_back(head.c_str());
   textures.push_back(head.c_str());
   retextureMaterial(textures, 1);
   textures.clear();
   textures.push_back(glow.c_str());
   textures.push_back(kFallbackTexture);
   for (U32 material : {0u, 2u, 3u, 4u, 5u})
      retextureMaterial(textures, material);
}

void Unit::mountCustomizationImages()
{
   if (!mCustomization)
      return;
   S32 slot = 0;
   for (const std::string& name : mCustomization->imageNames)
   {
      if (slot >= S32(MaxUnitImages))
         return;
      if (UnitImageData* data = UnitResources::getInstance().findImage(name))
         mountUnitImage(data, slot++, -1, true);
   }
}
} // namespace Thaumarchs
