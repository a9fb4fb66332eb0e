/*
 * Reads the text of a brush file into entities, brushes and material names, by recursive descent
 * over one shared tokenizer. load runs readMap, which hands each top-level block to parseEntity;
 * that stores properties and passes inner blocks through parseSubobject to parseBrush and
 * parseFace. Each step relies on the current token its caller left, so the order of next and
 * backUp calls matters. The first face settles the texture format for the whole file, and the
 * first refusal stops the load. Brushes are processed only after all the text has been read.
 */
#include "interior/interiorMapRes.h"

#include "console/console.h"
#include "math/mPlane.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
// The base texture axes of the Quake form, by the face normal they suit:
// normal, U axis, V axis.
const F32 kQuakeAxes[6][3][3] = {
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
};

const char* const kBadPlanePoints =
    "This brush was exported improperly with badly formed plane points. Please validate the "
    "brushes in your modelling tool before export.";

// Case is ignored for keys, class names and texture names alike.
bool same(const char* a, const char* b)
{
   return strcasecmp(a, b) == 0;
}

// The whole text as a finite number.
bool parseNumber(const char* text, F64& value)
{
   char* end = nullptr;
   value = std::strtod(text, &end);
   // Refuses text without a number, trailing characters as in "12abc", and the infinities and NaNs
   // strtod accepts. The bound of 1e30 lies well inside the range of F32, so callers can narrow
   // the value without overflow.
   return end != text && *end == 0 && std::isfinite(value) && std::fabs(value) <= 1.0e30;
}

// The Quake form's texture axes of a face: the base axes of the first row
// whose normal is strictly closest to the face's, turned by the rotation
// (degrees) in the plane of their non-zero components.
void quakeAxes(Point3F normal, F32 rotation, F32 axes[2][3])
{
   normal.normalize();
   U32 row = 0;
   F32 best = 0.0f;
   for (U32 i = 0; i < 6; ++i)
   {
      const F32 dot =
          mDot(normal, Point3F(kQuakeAxes[i][0][0], kQuakeAxes[i][0][1], kQuakeAxes[i][0][2]));
      // The strict test lets the earlier row win a tie: a normal halfway between +z and +x gives
      // both rows about 0.707 and keeps row 0, the +z one.
      if (i == 0 || dot > best)
      {
         best = i == 0 && dot < 0.0f ? 0.0f : dot;
         row = i;
      }
   }
   // Copies the U and V axes together, as they lie next to each other behind the row's normal.
   std::memcpy(axes, kQuakeAxes[row][1], sizeof(F32) * 6);
   const F64 angle = F64(rotation) * 3.14159265358979323846 / 180.0;
   const F32 c = F32(std::cos(angle));
   const F32 s = F32(std::sin(angle));
   // Finds the component each axis runs along; the search stops at 2, so z is taken when x and y
   // are zero. Row 0 gives sv = 0 and tv = 1.
   U32 sv = 0, tv = 0;
   while (sv < 2 && axes[0][sv] == 0.0f)
      ++sv;
   while (tv < 2 && axes[1][tv] == 0.0f)
      ++tv;
   for (U32 k = 0; k < 2; ++k)
   {
      // Both old values are taken before either is overwritten. For row 0 and 90 degrees, U
      // (1,0,0) turns into (0,1,0) and V (0,-1,0) into (1,0,0), up to rounding.
      const F32 a = axes[k][sv];
      const F32 b = axes[k][tv];
      axes[k][sv] = c * a - s * b;
      axes[k][tv] = s * a + c * b;
   }
}

// The brush type of an entity class, or -1 for a class that has none.
S32 brushTypeOf(const char* classname)
{
   // parseSubobject casts the index to BrushType, so the order of the names must match that enum.
   static const char* const names[] = {"worldspawn", "detail", "collision", "portal", "trigger"};
   for (S32 i = 0; i < 5; ++i)
      if (same(classname, names[i]))
         return i;
   return -1;
}
} // namespace

// The class stays "unknown" until a classname property is read. Brushes that come before it in the
// text therefore find no brush type and are skipped.
MapEntity::MapEntity() : classname(StringTable::insert("unknown", true)) {}

StringTableEntry MapEntity::getValue(const char* key) const
{
   // When a key occurs twice, the first one is answered.
   for (const Property& property : properties)
      if (same(property.key, key))
         return property.value;
   return nullptr;
}

InteriorMapResource::InteriorMapResource() = default;
InteriorMapResource::~InteriorMapResource() = default;

bool InteriorMapResource::load(Stream& stream)
{
   if (!mTokens.openStream(stream))
      return false;
   return readMap();
}

S32 InteriorMapResource::getMaterialIndex(const char* name)
{
   // Entries are only ever appended, so an index already given to a face stays valid. Names that
   // differ only in case share the entry and the spelling met first.
   for (size_t i = 0; i < mMaterials.size(); ++i)
      if (same(mMaterials[i], name))
         return S32(i);
   mMaterials.push_back(StringTable::insert(name, true));
   return S32(mMaterials.size() - 1);
}

bool InteriorMapResource::isTextureNameAllowed(const char* name)
{
   return ResManager::isWritablePath(name);
}

StringTableEntry InteriorMapResource::getTexturePath(S32 material, const char* mapPath,
                                                     bool server) const
{
   if (material < 0 || size_t(material) >= mMaterials.size() || !*mMaterials[size_t(material)] ||
       !mapPath || !ResManager::get())
      return nullptr;
   // Keeps the map's directory with its slash: "a/b/house.map" and the material "brick" give
   // "a/b/brick". A map path without a slash leaves the bare material name.
   const char* slash = std::strrchr(mapPath, '/');
   std::string path = slash ? std::string(mapPath, size_t(slash - mapPath) + 1) : std::string();
   path += mMaterials[size_t(material)];
   if (!ResManager::get()->isDataFileAllowed(path.c_str(), server))
      return nullptr;
   return StringTable::insert(path.c_str(), true);
}

bool InteriorMapResource::next(bool crossLine)
{
   // False means a tokenizer failure or an empty token, which the loops here take as the end of
   // the text; readMap tells the two apart with hasFailed.
   mTokens.readToken(crossLine);
   return !mTokens.hasFailed() && mTokens.token()[0] != 0;
}

bool InteriorMapResource::refuse(const char* what)
{
   // Only the first refusal is printed, since the callers it passes through may refuse again on
   // the way out. The flag is not cleared here, and the result is always false so that callers can
   // return it directly.
   if (!mRefused)
      Con::errorf("InteriorMapResource: %s - token is '%s' line %d", what, mTokens.token(),
                  S32(mTokens.getCurrentLine()));
   mRefused = true;
   return false;
}

bool InteriorMapResource::expect(const char* text, const char* what)
{
   if (!next(true) || !mTokens.tokenIs(text))
      return refuse(what);
   return true;
}

bool InteriorMapResource::readNumber(F32& value, const char* what)
{
   F64 parsed;
   // value is left untouched when the token is missing or is not a number.
   if (!next(true) || !parseNumber(mTokens.token(), parsed))
      return refuse(what);
   value = F32(parsed);
   return true;
}

bool InteriorMapResource::readMap()
{
   mTokens.reset();
   while (next(true))
   {
      if (!mTokens.tokenIs("{"))
         continue;
      // A failed entity has printed why; the rest of the file still counts
      // unless the text was refused.
      parseEntity();
      // Tested apart from mRefused, because readTextureName only sets the format and returns false
      // without calling refuse.
      if (mTextureFormat == Quake3Texture)
      {
         Con::errorf("The latest Quake 3 format is incompatible with this version of brushbake. "
                     "Please use an older format.");
         return false;
      }
      if (mRefused)
         return false;
      while (!mTokens.tokenIs("}") && next(true))
      {
      }
   }
   // The loop also ends when the tokenizer fails, and a text cut short that way must not pass as a
   // complete map.
   if (mTokens.hasFailed())
      return false;
   // The stand-alone defaults are recorded as properties only; mGeometryScale is not changed by
   // them.
   if (!mWorldspawn)
      addDefaultWorldspawn();
   processBrushes();
   return true;
}

void InteriorMapResource::processBrushes()
{
   for (Brush& brush : mBrushes)
   {
      // Ids follow file order. A brush with a bad status is reported but keeps its place in
      // mBrushes, so the indices held by collision pieces agree with the list.
      brush.brush->mId = S32(mBrushCount++);
      brush.brush->processBrush();
      if (brush.brush->getStatus() != ConvexBrush::Good)
         Con::errorf("%s", brush.brush->getDebugText());
   }
}

void InteriorMapResource::addDefaultWorldspawn()
{
   static const char* const defaults[][2] = {
       {"classname", "worldspawn"},
       {"detail_number", "0"},
       {"min_pixels", "250"},
       {"geometry_scale", "1.0"},
       {"light_geometry_scale", "32.0"},
       {"ambient_color", "0 0 0"},
       {"emergency_ambient_color", "0 0 0"},
       {"mapversion", "220"},
   };
   auto entity = std::make_unique<MapEntity>();
   entity->classname = StringTable::insert("worldspawn", true);
   for (const auto& pair : defaults)
      entity->properties.push_back(
          {StringTable::insert(pair[0], true), StringTable::insert(pair[1], true)});
   mWorldspawn = entity.get();
   mEntities.push_back(std::move(entity));
}

bool InteriorMapResource::skipBlock()
{
   // The block's own "{" is already the current token, hence 1. In "{ patchDef2 { } }" the depth
   // runs 1, 2, 1, 0, and the last brace ends the block.
   S32 depth = 1;
   while (next(true))
   {
      const char first = mTokens.token()[0];
      if (first == '{')
         ++depth;
      else if (first == '}' && --depth == 0)
         return true;
   }
   return false;
}

bool InteriorMapResource::parseEntity()
{
   if (!mTokens.tokenIs("{"))
   {
      Con::errorf("InteriorMapResource::parseEntity() not at the beginning of an entity - token is "
                  "%s line %d",
                  mTokens.token(), S32(mTokens.getCurrentLine()));
      return false;
   }
   mEntities.push_back(std::make_unique<MapEntity>());
   // The entity lives on the heap, so this reference and the pointers kept in brush records and
   // mWorldspawn survive growth of the vector.
   MapEntity& entity = *mEntities.back();
   // Properties at depth 1, brush and patch blocks open depth 2 and are read
   // whole, the entity's own "}" closes depth 0.
   while (next(true))
   {
      const char first = mTokens.token()[0];
      if (first == '}')
         return closeEntity(entity);
      if (first != '{')
         readProperty(entity);
      else if (!parseSubobject(entity))
         return false;
   }
   return refuse("the text ends inside an entity");
}

void InteriorMapResource::readProperty(MapEntity& entity)
{
   // The key is stored before next moves the tokenizer on. The value must stand on the same line,
   // so a key without one does not swallow the next line.
   const StringTableEntry key = StringTable::insert(mTokens.token(), true);
   const StringTableEntry value = StringTable::insert(next(false) ? mTokens.token() : "", true);
   entity.properties.push_back({key, value});
   if (same(key, "classname"))
      entity.classname = value;
}

bool InteriorMapResource::closeEntity(MapEntity& entity)
{
   if (!mTokens.tokenIs("}"))
   {
      Con::errorf("InteriorMapResource::parseEntity() not at the end of an entity - token is %s "
                  "line %d",
                  mTokens.token(), S32(mTokens.getCurrentLine()));
      return false;
   }
   if (!same(entity.classname, "worldspawn"))
      return true;
   // Done at the closing brace, when all properties are known, so geometry_scale may stand
   // anywhere in the entity. A later worldspawn replaces this one, but without a scale of its own
   // it leaves the earlier scale in force.
   mWorldspawn = &entity;
   const char* scale = entity.getValue("geometry_scale");
   F64 parsed;
   // Accepts values above 0 and up to 1e6; zero has to be kept out because the object box is
   // divided by the brush scale.
   if (scale && (!parseNumber(scale, parsed) || !(parsed > 0.0) || parsed > 1.0e6))
      return refuse("\"geometry_scale\" is not a positive number");
   if (scale)
      mGeometryScale = F32(parsed);
   return true;
}

bool InteriorMapResource::parseSubobject(MapEntity& entity)
{
   // Looks one token past the "{" to tell a patch from a brush, then backs up, because both block
   // readers expect the "{" to be current.
   const bool more = next(true);
   const bool patch = more && mTokens.tokenIs("patchDef2");
   if (!patch && (!more || !(mTokens.tokenIs("brushDef") || mTokens.token()[0] == '(')))
      Con::errorf("InteriorMapResource::parseEntity() unknown brush entity - token is %s line %d",
                  mTokens.token(), S32(mTokens.getCurrentLine()));
   mTokens.backUp();
   if (!mTokens.tokenIs("{"))
   {
      Con::errorf("InteriorMapResource::parseEntity() failed to return to the beginning of a "
                  "subobject - token is %s line %d",
                  mTokens.token(), S32(mTokens.getCurrentLine()));
      return refuse("lost its place in a brush block");
   }
   // Patches and brushes of unknown classes are skipped as whole blocks, and the entity goes on
   // being read behind them.
   const S32 type = patch ? -1 : brushTypeOf(entity.classname);
   if (!patch && type < 0)
      Con::errorf("InteriorMapResource::parseEntity() unknown entity %s with brushes",
                  entity.classname);
   const bool closed = type < 0 ? skipBlock() : parseBrush(BrushType(type), &entity);
   // Tested before closed, so that a face that was already refused is not reported again as a text
   // that ended early.
   if (mTextureFormat == Quake3Texture || mRefused)
      return false;
   if (!closed)
   {
      Con::errorf("InteriorMapResource::parseEntity() failure to parse to the end of a subobject");
      Con::errorf("InteriorMapResource::parseEntity() entity is %s token is %s line %d",
                  entity.classname, mTokens.token(), S32(mTokens.getCurrentLine()));
      return refuse("the text ends inside a brush block");
   }
   return true;
}

bool InteriorMapResource::parseBrush(BrushType type, MapEntity* entity)
{
   Brush record;
   record.brush = std::make_unique<ConvexBrush>();
   record.type = type;
   record.entity = entity;
   mBrushes.push_back(std::move(record));
   // Refers to the brush on the heap and not to the record, which moves when mBrushes grows.
   ConvexBrush& brush = *mBrushes.back().brush;

   // The "{" is already read. A brushDef block has a second one, which takes the depth to 2, and
   // its keyword falls through the tests below unused.
   S32 depth = 1;
   while (next(true))
   {
      const char first = mTokens.token()[0];
      if (first == '(')
      {
         if (!parseFace(brush))
            return false;
      }
      else if (first == '{')
         ++depth;
      else if (first == '}' && --depth == 0)
         return true;
   }
   return false;
}

bool InteriorMapResource::parseFace(ConvexBrush& brush)
{
   Point3F points[3];
   if (!readFacePoints(points))
      return false;
   PlaneF plane;
   // The cross product is zero when the points coincide or lie on one line, as (0,0,0), (1,0,0),
   // (2,0,0) do; such points define no plane.
   const Point3F cross = mCross(points[0] - points[1], points[2] - points[1]);
   if (cross.len() != 0.0f)
      plane.setFromPoints(points[0], points[1], points[2]);
   else
   {
      // The face gets a fixed plane so that reading can go on, and the brush is marked bad instead
      // of the file being refused.
      plane.set(1.0f, 0.0f, 0.0f, 0.0f);
      brush.setStatus(ConvexBrush::BadPlanePoints, kBadPlanePoints);
   }

   S32 material;
   if (!readTextureName(material))
      return false;
   if (!next(true))
      return refuse("a face has no texture information");
   // Decided once, by the first face. A later face in the other form is refused by the reader
   // chosen here, as neither accepts the other's first token.
   if (mTextureFormat == UnknownTexture)
      mTextureFormat = mTokens.tokenIs("[") ? AxisTexture : QuakeTexture;

   F32 texGens[8];
   const bool read =
       mTextureFormat == AxisTexture ? readAxisTexture(texGens) : readQuakeTexture(plane, texGens);
   if (!read)
      return false;
   const F32 scale[2] = {1.0f, 1.0f}; // the file's scales are folded into the axes
   brush.addFace(plane, texGens, scale, mMaterials[size_t(material)], material);
   return true;
}

bool InteriorMapResource::readFacePoints(Point3F points[3])
{
   const char* numbers = "a face point needs three numbers";
   for (U32 i = 0; i < 3; ++i)
   {
      // parseBrush has already consumed the first point's "(", so only the second and third are
      // expected here.
      if (i > 0 && !expect("(", "a face point does not begin with '('"))
         return false;
      if (!readNumber(points[i].x, numbers) || !readNumber(points[i].y, numbers) ||
          !readNumber(points[i].z, numbers) || !expect(")", "a face point does not end with ')'"))
         return false;
   }
   return true;
}

bool InteriorMapResource::readTextureName(S32& material)
{
   if (!next(true))
      return refuse("a face has no texture");
   // A "(" where the name belongs marks the unsupported form, but only while no face has settled
   // the format; after that it is treated as a name.
   if (mTextureFormat == UnknownTexture && mTokens.token()[0] == '(')
   {
      mTextureFormat = Quake3Texture;
      return false;
   }
   const char* name = mTokens.token();
   if (isTextureNameAllowed(name))
      material = getMaterialIndex(name);
   else
   {
      Con::errorf("InteriorMapResource: texture '%s' line %d is not a data file name; the face is "
                  "left untextured",
                  name, S32(mTokens.getCurrentLine()));
      // The face is kept under a substitute material, because leaving it out would change the
      // brush's shape.
      material = getMaterialIndex("");
   }
   return true;
}

// "[ ux uy uz uoffset ] [ vx vy vz voffset ] rotation scaleX scaleY"; the
// current token is the first "[". The rotation is not used.
bool InteriorMapResource::readAxisTexture(F32 texGens[8])
{
   const char* what = "bad texture axes";
   if (!mTokens.tokenIs("["))
      return refuse(what);
   for (U32 i = 0; i < 4; ++i)
      if (!readNumber(texGens[i], what))
         return false;
   if (!expect("]", what) || !expect("[", what))
      return false;
   for (U32 i = 4; i < 8; ++i)
      if (!readNumber(texGens[i], what))
         return false;
   // The rotation is read only to reach the two scales behind it.
   F32 rotation, scaleX, scaleY;
   if (!expect("]", what) || !readNumber(rotation, what) || !readNumber(scaleX, what) ||
       !readNumber(scaleY, what))
      return false;
   // Only the axes are divided; the offsets at 3 and 7 stay in texture pixels until finishTexGens.
   // A U axis of (1,0,0) with scaleX 2 becomes (0.5,0,0).
   for (U32 i = 0; i < 3; ++i)
   {
      texGens[i] /= scaleX;
      texGens[4 + i] /= scaleY;
   }
   return true;
}

// "xoffset yoffset rotation scaleX scaleY"; the current token is xoffset.
bool InteriorMapResource::readQuakeTexture(const PlaneF& plane, F32 texGens[8])
{
   const char* what = "bad texture offsets, rotation or scales";
   // parseFace has already read the x offset to tell the format, so step back and let readNumber
   // read it again.
   mTokens.backUp();
   F32 offsetX, offsetY, rotation, scaleX, scaleY;
   if (!readNumber(offsetX, what) || !readNumber(offsetY, what) || !readNumber(rotation, what) ||
       !readNumber(scaleX, what) || !readNumber(scaleY, what))
      return false;
   F32 axes[2][3];
   quakeAxes(Point3F(plane.x, plane.y, plane.z), rotation, axes);
   for (U32 i = 0; i < 3; ++i)
   {
      // For a face looking up (+z) without rotation and with both scales 2, this gives U (0.5,0,0)
      // and V (0,-0.5,0).
      texGens[i] = axes[0][i] / scaleX;
      texGens[4 + i] = axes[1][i] / scaleY;
   }
   texGens[3] = offsetX;
   texGens[7] = offsetY;
   return true;
}

ResourceInstance* constructInteriorMAP(Stream& stream)
{
   // The resource is destroyed here if the load fails; on success its ownership passes to the
   // caller.
   auto resource = std::make_unique<InteriorMapResource>();
   if (!resource->load(stream))
      return nullptr;
   return resource.release();
}
