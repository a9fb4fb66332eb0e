// UnitResources: the process-wide registry of what can be mounted on battle
// units, read once from the unit-resource files of the data root:
//
//   "vexa/data/UnitResources/UnitResourcesIncluder.xml"
//     <includes> <resource file="NAME"/> ... </includes>
//   each NAME (relative to "vexa/data/UnitResources/")
//     <unitResources> <effect type="Ring|Image" name="..."> ... </effect> ...
//
// A "Ring" effect describes the look of a unit ring (UnitRingEntry: points,
// radius multiplier, texture, style); an "Image" effect a mounted unit image
// (UnitImageData: a shape with an animation and its mount point, particle
// emitters, a texture swap on the unit, sub-images, gender offsets and
// scales). Names are exact and case-sensitive; a name read twice keeps its
// first entry, and the image-name list holds every image name read.
//
// Numbers are read as the files give them: "num" in 8 signed bits (200 is
// -56), "time" truncated to whole milliseconds. An included file name must be
// a plain relative path; others are refused with a console error.
//
// Main thread only; created by its first user and read-only afterwards.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/resManager.h"
#include "game/fx/particleEmitter.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

#include <map>
#include <memory>
#include <string>
#include <vector>


class TiXmlDocument;
class TiXmlElement;
class TSShape;

// A float truncated toward zero; out-of-range values saturate, NaN is 0.
S32 truncateToS32(F32 value);

struct UnitRingEntry
{
   S8 points = 0;
   F32 radiusMultiplier = 1.0f;
   std::string textureFile;
   std::string style; // "Fan", "Quad" or "Halo"
};

class UnitImageData
{
public:
   struct EmitterData
   {
      // The emitter datablock of the name, looked up at reading and again at
      // every mount.
      SimObjectPtr<ParticleEmitterData> dataBlock;
      S32 dataBlockId = 0;
      std::string name;
      F32 time = 0.0f;   // seconds of emission; negative: removed at the first update
      S32 node = -1;     // node of the image shape it follows, -1 the image itself
      std::string nodeName;
   };

   std::string name;
   S32 sequence = -1;
   std::string sequenceName;
   std::string shapeFile;
   S32 mountPoint = 0;
   MatrixF offset;
   S32 lifeTime = 0; // ms, 0 no time-out
   Resource<TSShape> shape;
   bool loadFlag = false;
   MatrixF mountTransform;
   bool hasAnimation = false;
   std::vector<std::shared_ptr<EmitterData>> emitters;
   std::vector<std::string> subImages;
   bool shake = false;
   Point3F shakeFrequency{10.0f, 10.0f, 10.0f};
   Point3F shakeAmplitude{1.0f, 1.0f, 1.0f};
   F32 shakeDuration = 1.5f;
   F32 shakeRadius = 10.0f;
   F32 shakeFalloff = 10.0f;
   std::string textureSlot;
   std::string textureFile;
   Point3F maleScale{1.0f, 1.0f, 1.0f};
   Point3F femaleScale{1.0f, 1.0f, 1.0f};
   Point3F maleOffset{0.0f, 0.0f, 0.0f};
   Point3F femaleOffset{0.0f, 0.0f, 0.0f};
   std::string ringName;
   const UnitRingEntry* ringEntry = nullptr;

   // Loads the shape and derives the mount transform (offset, then the
   // inverse of the shape's "mountPoint" node pose), the sequence and the
   // emitter nodes. Without a shape: mount transform = offset, no nodes.
   void resolve();
   TSShape* getShape() const;
};

class UnitResources
{
public:
   static constexpr const char* Folder = "vexa/data/UnitResources/";
   static constexpr const char* Includer = "vexa/data/UnitResources/UnitResourcesIncluder.xml";

   // The registry, loaded on the first call.
   static UnitResources& getInstance();
   // Drops the registry (the resources it holds with it), so that the next
   // getInstance loads the files again: for shutdown, tools and tests.
   static void release();

   UnitImageData* findImage(const std::string& name) const;
   const UnitRingEntry* findEntry(const std::string& name) const;
   std::vector<std::string> getImageNames() const { return mImageNames; }
   // Every image description by name (one per name, the first read).
   const std::map<std::string, std::unique_ptr<UnitImageData>>& getImages() const { return mImages; }

   // Reads the effects of one resource document (its "unitResources"
   // element); false, with "Could not load Unit resources", without one.
   bool readFile(const TiXmlDocument& document);

   UnitResources() = default;
   // Reads the includer and every file it lists.
   void load();

private:
   void readRing(const TiXmlElement& effect, const char* name);
   void readImage(const TiXmlElement& effect, const char* name);

   std::map<std::string, std::unique_ptr<UnitRingEntry>> mRings;
   std::map<std::string, std::unique_ptr<UnitImageData>> mImages;
   std::vector<std::string> mImageNames;
};
