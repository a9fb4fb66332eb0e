// Developer tools that write effect data out as XML:
//
//   ExportParticleData(file)   every particle and particle-emitter datablock
//     <particlesData> <particles> <particle name="..."> ... </particles>
//                     <emitters> <emitter name="..."> ... </emitters>
//   ExportUnitImageData(file)  every image description of the unit-resource
//     registry, in the registry's own format, so that it reads the file back:
//     <unitResources> <effect name="..." type="Image"> ... </effect> ...
//
// Both first run the host's effect scripts so that the datablocks (and the
// emitters the registry names) exist. Image descriptions are no datablocks
// here: they live in the registry, which is what the export writes. Their
// emitters, camera shakes and rings are not written.
//
// Numbers are attribute text: integers "%d", floats "%f" (six decimals, C
// locale). A float counts as present when its magnitude exceeds 0.0001;
// absent values get no element. Datablocks are collected into tables keyed
// by their exact names (a later one of a name replaces the earlier) and
// written in name order. The file is written only below the working
// directory; one that cannot be opened is skipped.
#include "stormgild/unit/body/unitResources.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "console/simObjects/simDataBlock.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "game/fx/particle.h"
#include "game/fx/particleEmitter.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace
{
constexpr F32 kPresent = 0.0001f;

// The effect scripts, in the order they run; the image export runs all
// but the last.
const char* const kEffectScripts[] = {
   "vexa/server/scripts/fx/ThaumarchItem.cs", "vexa/server/scripts/fx/BuildingEmitterImages.cs",
   "vexa/server/scripts/fx/emitterImages.cs", "vexa/server/scripts/fx/unitemitters.cs"};

void runEffectScripts(U32 count)
{
   for (U32 i = 0; i < count; ++i)
      Con::evaluatef("exec(\"%s\");", kEffectScripts[i]);
}

// --- attribute text and elements ---------------------------------------------------------------

std::string floatText(F32 value)
{
   char text[64];
   // Adding zero writes a negative zero as "0.000000".
   std::snprintf(text, sizeof(text), "%f", double(value) + 0.0);
   return text;
}

bool isPresent(F32 value)
{
   return std::fabs(value) > kPresent;
}

TiXmlElement& addChild(TiXmlNode& parent, const char* name)
{
   return *parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

void addFloat(TiXmlElement& parent, const char* name, const char* attribute, F32 value)
{
   if (isPresent(value))
      addChild(parent, name).SetAttribute(attribute, floatText(value).c_str());
}

void addPositive(TiXmlElement& parent, const char* name, const char* attribute, S32 value)
{
   if (value > 0)
      addChild(parent, name).SetAttribute(attribute, value);
}

void addText(TiXmlElement& parent, const char* name, const char* attribute, const std::string& value)
{
   if (!value.empty())
      addChild(parent, name).SetAttribute(attribute, value.c_str());
}

void addVector(TiXmlElement& parent, const char* name, const Point3F& value)
{
   TiXmlElement& element = addChild(parent, name);
   element.SetAttribute("x", floatText(value.x).c_str());
   element.SetAttribute("y", floatText(value.y).c_str());
   element.SetAttribute("z", floatText(value.z).c_str());
}

// Prints the document into the file (its name expanded as script file
// names are); a name that does not expand or open is skipped.
void writeDocument(const TiXmlDocument& document, const char* fileName)
{
   char path[1024];
   FileStream file;
   if (!Con::expandScriptFilename(path, sizeof(path), fileName) || !ResManager::openFileForWrite(file, path))
      return;
   TiXmlPrinter printer;
   document.Accept(&printer);
   file.writeBytes(U32(printer.Size()), printer.CStr());
   file.close();
}

// --- particles and emitters ------------------------------------------------------------------------

void writeKeys(TiXmlElement& particle, const ParticleData& data)
{
   TiXmlElement& colors = addChild(particle, "colors");
   for (const ColorF& color : data.colors)
   {
      if (color.red == 0.0f && color.green == 0.0f && color.blue == 0.0f && color.alpha == 0.0f)
         continue;
      TiXmlElement& element = addChild(colors, "color");
      element.SetAttribute("r", floatText(color.red).c_str());
      element.SetAttribute("g", floatText(color.green).c_str());
      element.SetAttribute("b", floatText(color.blue).c_str());
      element.SetAttribute("a", floatText(color.alpha).c_str());
   }
   TiXmlElement& sizes = addChild(particle, "sizes");
   for (F32 size : data.sizes)
      addFloat(sizes, "size", "value", size);
   TiXmlElement& times = addChild(particle, "times");
   for (F32 time : data.times)
      addFloat(times, "times", "value", time);
}

void writeParticle(TiXmlElement& list, const std::string& name, const ParticleData& data)
{
   TiXmlElement& particle = addChild(list, "particle");
   particle.SetAttribute("name", name.c_str());
   addFloat(particle, "dragCoefficient", "value", data.dragCoefficient);
   addFloat(particle, "gravityCoefficient", "value", data.gravityCoefficient);
   addFloat(particle, "inheritedVelFactor", "value", data.inheritedVelFactor);
   addFloat(particle, "constantAcceleration", "value", data.constantAcceleration);
   addPositive(particle, "lifetimeMS", "value", data.lifetimeMS);
   addPositive(particle, "lifetimeVarianceMS", "value", data.lifetimeVarianceMS);
   if (data.useInvAlpha)
      addChild(particle, "useInvAlpha");
   addFloat(particle, "spinRandomMin", "value", data.spinRandomMin);
   addFloat(particle, "spinRandomMax", "value", data.spinRandomMax);
   TiXmlElement& textures = addChild(particle, "textures");
   for (StringTableEntry texture : data.textureNameList)
      if (texture && *texture)
         addChild(textures, "texture").SetAttribute("name", texture);
   writeKeys(particle, data);
}

void writeEmitter(TiXmlElement& list, const std::string& name, const ParticleEmitterData& data)
{
   TiXmlElement& emitter = addChild(list, "emitter");
   emitter.SetAttribute("name", name.c_str());
   addPositive(emitter, "ejectionPeriodMS", "time", data.ejectionPeriodMS);
   addPositive(emitter, "periodVarianceMS", "time", data.periodVarianceMS);
   addFloat(emitter, "ejectionVelocity", "value", data.ejectionVelocity);
   addFloat(emitter, "velocityVariance", "value", data.velocityVariance);
   addFloat(emitter, "thetaMin", "value", data.thetaMin);
   addFloat(emitter, "thetaMax", "value", data.thetaMax);
   addText(emitter, "particles", "data", data.particleString ? data.particleString : "");
}

void exportParticleData(const char* fileName)
{
   runEffectScripts(4);
   std::map<std::string, const ParticleData*> particles;
   std::map<std::string, const ParticleEmitterData*> emitters;
   if (SimGroup* group = Sim::getDataBlockGroup())
      for (SimObject* object : *group)
      {
         const std::string name = object->getName() ? object->getName() : "";
         if (auto* emitter = dynamic_cast<const ParticleEmitterData*>(object))
            emitters[name] = emitter;
         else if (auto* particle = dynamic_cast<const ParticleData*>(object))
            particles[name] = particle;
      }

   TiXmlDocument document;
   TiXmlElement& root = addChild(document, "particlesData");
   TiXmlElement& particleList = addChild(root, "particles");
   for (const auto& [name, particle] : particles)
      writeParticle(particleList, name, *particle);
   TiXmlElement& emitterList = addChild(root, "emitters");
   for (const auto& [name, emitter] : emitters)
      writeEmitter(emitterList, name, *emitter);
   writeDocument(document, fileName);
}

// --- unit images ----------------------------------------------------------------------------------

bool isOffset(const Point3F& value)
{
   return value.x * value.x > kPresent || value.y * value.y > kPresent || value.z * value.z > kPresent;
}

bool isScaled(const Point3F& value)
{
   return isOffset(value - Point3F(1.0f, 1.0f, 1.0f));
}

void writeImage(TiXmlElement& root, const UnitImageData& image)
{
   TiXmlElement& effect = addChild(root, "effect");
   effect.SetAttribute("name", image.name.c_str());
   effect.SetAttribute("type", "Image");
   addText(effect, "shape", "file", image.shapeFile);
   if (image.mountPoint != 0)
      addChild(effect, "mount").SetAttribute("point", image.mountPoint);
   const Point3F position = image.offset.getPosition();
   if (isOffset(position))
      addVector(effect, "offset", position);
   const EulerF rotation = image.offset.toEuler();
   if (isOffset(rotation))
      addVector(effect, "rotate", rotation);
   addText(effect, "animation", "sequence", image.sequenceName);
   addPositive(effect, "life", "time", image.lifeTime);
   if (isScaled(image.maleScale))
      addVector(effect, "maleScale", image.maleScale);
   if (isScaled(image.femaleScale))
      addVector(effect, "femaleScale", image.femaleScale);
   if (isOffset(image.maleOffset))
      addVector(effect, "maleOffset", image.maleOffset);
   if (isOffset(image.femaleOffset))
      addVector(effect, "femaleOffset", image.femaleOffset);
   // The registry keeps its sub-images as a list already split.
   for (const std::string& subImage : image.subImages)
      addChild(effect, "subImage").SetAttribute("name", subImage.c_str());
   if (!image.textureFile.empty() && !image.textureSlot.empty())
   {
      TiXmlElement& texture = addChild(effect, "texture");
      texture.SetAttribute("file", image.textureFile.c_str());
      texture.SetAttribute("slot", image.textureSlot.c_str());
   }
}

void exportUnitImageData(const char* fileName)
{
   runEffectScripts(3);
   TiXmlDocument document;
   TiXmlElement& root = addChild(document, "unitResources");
   for (const auto& entry : UnitResources::getInstance().getImages())
      writeImage(root, *entry.second);
   writeDocument(document, fileName);
}
} // namespace

ConsoleFunction(ExportParticleData, void, 2, 2, "")
{
   exportParticleData(argv[1]);
}

ConsoleFunction(ExportUnitImageData, void, 2, 2, "")
{
   exportUnitImageData(argv[1]);
}
