// UnitResources: reading the unit-resource files and resolving image
// descriptions against their shapes.
#include "stormgild/unit/body/unitResources.h"

#include "console/console.h"
#include "console/sim.h"
#include "math/mQuat.h"
#include "platform/platformString.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeInstance.h"
#include "stormgild/utility/xmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kLoadError = "Could not load Unit resources";

// Hands out the holder itself, not the registry, so that getInstance can fill it and release can
// empty it again.
std::unique_ptr<UnitResources>& instance()
{
   static std::unique_ptr<UnitResources> registry;
   return registry;
}

// A missing element and a missing attribute both give "", so callers can assign the result to a
// std::string or parse it without a null check.
const char* attribute(const TiXmlElement* element, const char* name)
{
   const char* value = element ? element->Attribute(name) : nullptr;
   return value ? value : "";
}

} // namespace

// The range checks come before the cast because converting NaN or an out-of-range float to an
// integer is undefined. The bound is 2^31, which a float holds exactly, while 2147483647 has no
// exact float. So 1500.9 gives 1500, -1500.9 gives -1500 and 3e9 gives 2147483647.
S32 truncateToS32(F32 value)
{
   if (std::isnan(value))
      return 0;
   if (value >= 2147483648.0f)
      return 0x7FFFFFFF;
   if (value <= -2147483648.0f)
      return S32(0x80000000u);
   return S32(value);
}

namespace
{

// The fallback replaces a missing element as a whole. In an element that is present, a missing x,
// y or z is parsed as empty text and does not take the fallback's component.
Point3F readVector(const TiXmlElement* element, const Point3F& fallback)
{
   if (!element)
      return fallback;
   return Point3F(strToFloat(attribute(element, "x")), strToFloat(attribute(element, "y")),
                  strToFloat(attribute(element, "z")));
}

// A file named by the includer: a plain relative path ('\' separators
// accepted, as the data was authored with them).
bool isRelativeResourceName(std::string& name)
{
   // Rewrites the caller's string, so load() also builds the path from the '/' form:
   // "fx\rings.xml" is checked and opened as "fx/rings.xml".
   std::replace(name.begin(), name.end(), '\\', '/');
   return ResManager::isWritablePath(name.c_str());
}
} // namespace

// --- image descriptions -------------------------------------------------------------------------

TSShape* UnitImageData::getShape() const
{
   return shape.getObject();
}

void UnitImageData::resolve()
{
   // Set before the early returns below, so that a description without a usable shape still mounts
   // by its plain offset, unanimated, with its emitters on the image itself.
   mountTransform = offset;
   hasAnimation = false;
   for (const auto& emitter : emitters)
      emitter->node = -1;
   if (shapeFile.empty())
      return;
   // Without a resource manager the handle is empty, which ends in the same error as a file that
   // does not load.
   shape = ResourceManager ? ResourceManager->load(shapeFile.c_str(), loadFlag) : nullptr;
   TSShape* loaded = getShape();
   if (!loaded)
   {
      Con::errorf("Unable to load shape: %s", shapeFile.c_str());
      return;
   }

   // The pose of "mountPoint" from the root down; its inverse puts that node
   // on the unit's mount point.
   const S32 mountNode = loaded->findNode(loaded->findName("mountPoint"));
   if (mountNode >= 0)
   {
      // If the node sits at (0, 0, 2) unrotated and the offset is identity, the inverse moves the
      // shape by (0, 0, -2) and the node lands on the mount point. A shape without the node keeps
      // the offset alone.
      MatrixF pose = loaded->getNodeDefaultTransform(mountNode);
      pose.inverse();
      mountTransform.mul(pose);
   }

   if (!sequenceName.empty())
   {
      // A sequence the shape does not have comes back as -1 and leaves the image unanimated; it is
      // not treated as an error.
      sequence = loaded->findSequence(loaded->findName(sequenceName.c_str()));
      hasAnimation = sequence != -1;
   }
   for (const auto& emitter : emitters)
      emitter->node = emitter->nodeName.empty() ? -1 : loaded->findNode(loaded->findName(emitter->nodeName.c_str()));

   // One instance, so that the shape's materials are loaded now.
   TSShapeInstance warm(shape, true);
}

// --- the registry ----------------------------------------------------------------------------------

UnitResources& UnitResources::getInstance()
{
   // The registry is stored before load() runs, so a call made during loading gets the same,
   // partly filled object and does not start a second load. A failed load also leaves its registry
   // in place; the files are not tried again until release().
   std::unique_ptr<UnitResources>& registry = instance();
   if (!registry)
   {
      registry = std::make_unique<UnitResources>();
      registry->load();
   }
   return *registry;
}

// Pointers from findImage and findEntry and the reference from getInstance dangle after this, so
// their holders must drop them first.
void UnitResources::release()
{
   instance().reset();
}

// Files are read in the order the includer lists them, which decides duplicates: the entry from
// the earlier file stays. A bad includer ends the load with an empty registry, while a bad file is
// skipped and the rest are still read.
void UnitResources::load()
{
   const std::shared_ptr<TiXmlDocument> includer = Thaumarchs::loadXmlDocument(Includer);
   if (!includer)
   {
      Con::errorf(kLoadError);
      return;
   }
   std::vector<std::string> files;
   if (const TiXmlElement* includes = includer->FirstChildElement("includes"))
      for (const TiXmlElement* resource = includes->FirstChildElement("resource"); resource;
           resource = resource->NextSiblingElement("resource"))
         files.emplace_back(attribute(resource, "file"));

   for (std::string& file : files)
   {
      if (!isRelativeResourceName(file))
      {
         Con::errorf("%s: refused the file name \"%s\" (only relative names below %s)", kLoadError,
                     file.c_str(), Folder);
         continue;
      }
      const std::shared_ptr<TiXmlDocument> document = Thaumarchs::loadXmlDocument(Folder + file);
      if (!document)
      {
         Con::errorf(kLoadError);
         continue;
      }
      readFile(*document);
   }
}

// Adds to what is already registered, and names already present win. True means the root element
// was found; single effects may still have been skipped.
bool UnitResources::readFile(const TiXmlDocument& document)
{
   const TiXmlElement* root = document.FirstChildElement("unitResources");
   if (!root)
   {
      Con::errorf(kLoadError);
      return false;
   }
   for (const TiXmlElement* effect = root->FirstChildElement("effect"); effect;
        effect = effect->NextSiblingElement())
   {
      const char* type = effect->Attribute("type");
      const char* name = effect->Attribute("name");
      if (!type || !name)
      {
         Con::warnf("UnitResources: an effect without a type or a name is skipped");
         continue;
      }
      // Other types are passed over without a message.
      if (std::strcmp(type, "Ring") == 0)
         readRing(*effect, name);
      else if (std::strcmp(type, "Image") == 0)
         readImage(*effect, name);
   }
   return true;
}

void UnitResources::readRing(const TiXmlElement& effect, const char* name)
{
   auto entry = std::make_unique<UnitRingEntry>();
   if (const TiXmlElement* texture = effect.FirstChildElement("texture"))
      entry->textureFile = attribute(texture, "image");
   // The step through U8 keeps the low eight bits, so 300 becomes 44. The count is not judged
   // here; UnitRing::isDrawable does that when a ring is made.
   if (const TiXmlElement* points = effect.FirstChildElement("points"))
      entry->points = S8(U8(U32(strToInt(attribute(points, "num")))));
   if (const TiXmlElement* radius = effect.FirstChildElement("radius"))
      entry->radiusMultiplier = strToFloat(attribute(radius, "mul"));
   if (const TiXmlElement* type = effect.FirstChildElement("type"))
      entry->style = attribute(type, "shape");
   // For a name already present, try_emplace leaves the old entry alone, so pointers to it stay
   // valid and the new one is freed on return.
   mRings.try_emplace(name, std::move(entry));
}

void UnitResources::readImage(const TiXmlElement& effect, const char* name)
{
   auto data = std::make_unique<UnitImageData>();
   data->name = name;
   const Point3F translation = readVector(effect.FirstChildElement("offset"), Point3F(0, 0, 0));
   const Point3F rotation = readVector(effect.FirstChildElement("rotate"), Point3F(0, 0, 0));
   data->offset.set(EulerF(rotation.x, rotation.y, rotation.z), translation);
   if (const TiXmlElement* animation = effect.FirstChildElement("animation"))
      data->sequenceName = attribute(animation, "sequence");
   if (const TiXmlElement* life = effect.FirstChildElement("life"))
      data->lifeTime = truncateToS32(strToFloat(attribute(life, "time")));
   for (const TiXmlElement* element = effect.FirstChildElement("emitter"); element;
        element = element->NextSiblingElement("emitter"))
   {
      auto emitter = std::make_shared<UnitImageData::EmitterData>();
      emitter->name = attribute(element, "name");
      // The result is null when the name is unknown or belongs to another kind of object. The
      // emitter is kept even so, with id 0, because its name allows a later lookup.
      emitter->dataBlock = dynamic_cast<ParticleEmitterData*>(Sim::findObject(emitter->name.c_str()));
      emitter->dataBlockId = emitter->dataBlock ? S32(emitter->dataBlock->getId()) : 0;
      emitter->time = strToFloat(attribute(element, "time"));
      emitter->nodeName = attribute(element, "node");
      data->emitters.push_back(std::move(emitter));
   }
   if (const TiXmlElement* shape = effect.FirstChildElement("shape"))
      data->shapeFile = attribute(shape, "file");
   if (const TiXmlElement* mount = effect.FirstChildElement("mount"))
      data->mountPoint = strToInt(attribute(mount, "point"));
   if (const TiXmlElement* texture = effect.FirstChildElement("texture"))
   {
      data->textureFile = attribute(texture, "file");
      data->textureSlot = attribute(texture, "slot");
   }
   // Each field is its own fallback, so an absent element keeps the default from the header:
   // offset 0, scale 1.
   data->maleOffset = readVector(effect.FirstChildElement("maleOffset"), data->maleOffset);
   data->femaleOffset = readVector(effect.FirstChildElement("femaleOffset"), data->femaleOffset);
   data->maleScale = readVector(effect.FirstChildElement("maleScale"), data->maleScale);
   data->femaleScale = readVector(effect.FirstChildElement("femaleScale"), data->femaleScale);
   for (const TiXmlElement* sub = effect.FirstChildElement("subImage"); sub;
        sub = sub->NextSiblingElement("subImage"))
      data->subImages.emplace_back(attribute(sub, "name"));
   // Runs after the parsing because it reads the offset, the shape file, the sequence name and the
   // emitters' node names filled in above.
   data->resolve();
   // Appended without a duplicate check, so for a name read twice this list has two entries and
   // mImages one.
   mImageNames.emplace_back(name);
   mImages.try_emplace(name, std::move(data));
}

// The registry keeps ownership of the result; null means that no image of this name was read.
UnitImageData* UnitResources::findImage(const std::string& name) const
{
   const auto found = mImages.find(name);
   return found == mImages.end() ? nullptr : found->second.get();
}

const UnitRingEntry* UnitResources::findEntry(const std::string& name) const
{
   const auto found = mRings.find(name);
   return found == mRings.end() ? nullptr : found->second.get();
}
