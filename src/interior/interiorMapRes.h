// InteriorMapResource: a brush file (".map", the text format of the Quake
// family of level editors) read as the makings of an interior: its entities
// with their key/value properties, every brush as a ConvexBrush with one
// textured plane per face, and the texture names the faces use.
//
// Texture information comes in two forms, decided by the first face of the
// file: the axis form ("[ ux uy uz offset ] [ vx vy vz offset ] rotation
// scaleX scaleY") and the Quake form ("xoffset yoffset rotation scaleX
// scaleY", axes picked from the face's normal). Quake 3 brush primitives are
// refused; "patchDef2" blocks are skipped.
//
// Bad input: a cut file (a face or block ending with the text), a token that
// should be a number and is not, or an entity left open is refused with a
// console error naming the line; the resource is then not made. A brush with
// collinear plane points stays in the list with status 5 and a message; the
// messages of every brush that is not good are printed after loading.
// Texture names must be plain relative data file names (no "..", no absolute
// path, no drive or back-slash); a face naming anything else is reported and
// left untextured, so a texture is only ever looked up below the data root.
//
// Main thread only (the string table).
#pragma once

#include "collision/convexBrush.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/tokenizer.h"

#include <memory>
#include <vector>

// One entity of the file: its class name and its properties in file order.
struct MapEntity
{
   StringTableEntry classname = nullptr; // interned; "unknown" until read
   struct Property
   {
      StringTableEntry key;
      StringTableEntry value;
   };
   std::vector<Property> properties;

   MapEntity();
   // The first value of the key (compared without regard to case), or null.
   StringTableEntry getValue(const char* key) const;
};

class InteriorMapResource : public ResourceInstance
{
public:
   enum TextureFormat : S32
   {
      UnknownTexture = 0,
      AxisTexture = 1,  // "[" axes "]"
      QuakeTexture = 2, // offsets, rotation, scales
      Quake3Texture = 3 // brush primitives: refused
   };
   // What a brush is for, from its entity's class name.
   enum BrushType : S32
   {
      StructuralBrush = 0, // "worldspawn"
      DetailBrush = 1,
      CollisionBrush = 2,
      PortalBrush = 3,
      TriggerBrush = 4
   };
   struct Brush
   {
      std::unique_ptr<ConvexBrush> brush;
      BrushType type = StructuralBrush;
      const MapEntity* entity = nullptr; // the entity it was read in
   };

   InteriorMapResource();
   ~InteriorMapResource() override;

   // Reads the whole stream and parses it; then processes every brush,
   // numbering them in file order, and prints the message of every brush
   // that is not good. False when the text is refused.
   bool load(Stream& stream);

   // Index of the texture name in mMaterials (letter case ignored), added
   // when new.
   S32 getMaterialIndex(const char* name);
   // Whether a texture name may be looked up: a plain relative file name.
   static bool isTextureNameAllowed(const char* name);
   // Where a material's texture is looked up through the resource manager:
   // the name beside the brush file ("path/file" of the file), interned; null
   // for an untextured material, a bad index, or a path that is not a data
   // file this side may open (ResManager::isDataFileAllowed).
   StringTableEntry getTexturePath(S32 material, const char* mapPath, bool server) const;

   std::vector<std::unique_ptr<MapEntity>> mEntities;
   std::vector<StringTableEntry> mMaterials;
   std::vector<Brush> mBrushes;
   TextureFormat mTextureFormat = UnknownTexture;
   F32 mGeometryScale = 1.0f;
   U32 mBrushCount = 0;
   const MapEntity* mWorldspawn = nullptr;
   // Done once per resource by the first brush-built interior on it, so
   // that every other one (a host's and its own client's) finds them done.
   bool mGeometryScaled = false;
   bool mTexGensFinished = false;

private:
   bool readMap();
   void processBrushes();
   bool parseEntity();
   void readProperty(MapEntity& entity);
   bool closeEntity(MapEntity& entity);
   // A brush or patch block at the current "{", read whole.
   bool parseSubobject(MapEntity& entity);
   bool parseBrush(BrushType type, MapEntity* entity);
   bool parseFace(ConvexBrush& brush);
   bool readFacePoints(Point3F points[3]);
   bool readTextureName(S32& material);
   bool readAxisTexture(F32 texGens[8]);
   bool readQuakeTexture(const PlaneF& plane, F32 texGens[8]);
   // From the current "{" to its matching "}"; false when the text ends.
   bool skipBlock();
   // The next token into the tokenizer; false at the end of the text.
   bool next(bool crossLine);
   bool expect(const char* text, const char* what);
   bool readNumber(F32& value, const char* what);
   void addDefaultWorldspawn();
   // Prints a refusal naming the token and line; returns false.
   bool refuse(const char* what);

   Tokenizer mTokens;
   bool mRefused = false;
};

// The resource manager's create function for ".map" files: the resource, or
// null (after its console errors) when the text is refused.
ResourceInstance* constructInteriorMAP(Stream& stream);
