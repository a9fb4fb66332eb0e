// Fuzz target: unit-resource files. The input is the text of one resource
// document, parsed by TinyXML and read into a registry of its own: rings,
// image descriptions with their numbers, emitters and sub-images. Nothing
// may crash, hang, leak or read outside its buffers, whatever the elements,
// attributes and numbers.
#include "console/sim.h"
#include "fuzzSupport.h"
#include "stormgild/unit/body/unitResources.h"
#include "stormgild/utility/xmlDocument.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   startQuietSimulation();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   TiXmlDocument document;
   if (!Thaumarchs::parseXmlText(document, std::string(reinterpret_cast<const char*>(data), size)))
      return 0;
   UnitResources registry;
   registry.readFile(document);
   for (const std::string& name : registry.getImageNames())
      if (const UnitImageData* image = registry.findImage(name))
         for (const std::string& sub : image->subImages)
            registry.findEntry(sub);
   return 0;
}
