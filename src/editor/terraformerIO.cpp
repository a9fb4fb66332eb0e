// The terraformer's ways in and out: a register written into the terrain
// block "Terrain" or read back from it or from a ".ter" file, mask registers
// turned into the terrain's material alpha maps, registers saved and loaded
// as bitmaps, a raw height file, preview bitmaps handed to a
// GuiTerrPreviewCtrl, and the camera placed above the ground.
//
// Guards: flat registers normalise to 0 (the minimum height, black); height
// words are clamped to 0..65535; a water level of 0 colours every point as
// above water; bitmaps smaller than the register or with fewer than three
// bytes per pixel are refused; registers that do not match the terrain's
// 256 x 256 grid are refused for materials; files that cannot be written
// give false with a console error.
#include "editor/terraformer.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "editor/guiTerrPreviewCtrl.h"
#include "game/connection/gameConnection.h"
#include "game/gameBase.h"
#include "gfx/bitmap/gBitmap.h"
#include "platform/platformString.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <strings.h>

namespace
{
// Looked up by name on each call, so no pointer outlives the terrain. The cast makes a missing
// object and one of another type both come back as null, which callers have to test.
TerrainBlock* findTerrain()
{
   return dynamic_cast<TerrainBlock*>(Sim::findObject("Terrain"));
}

// The local client's copy of a host object, or null.
TerrainBlock* findClientTerrain(TerrainBlock* server)
{
   // The path runs from the host's end of the local connection to its other end: the host end
   // knows the ghost index it gave the server object, and the client end turns that index back
   // into its own object. Each step can fail and then the result is null. Index 0 is valid, so
   // only negative values mean that there is no ghost.
   NetConnection* host = NetConnection::getLocalClientConnection();
   NetConnection* client = host ? host->getRemoteConnection() : nullptr;
   const S32 index = client ? host->getGhostIndex(server) : -1;
   return index >= 0 ? dynamic_cast<TerrainBlock*>(client->resolveGhost(index)) : nullptr;
}

// The control object of the local client's host-side connection.
SceneObject* findCamera()
{
   // The cast also covers having no local connection: null stays null, and callers get a null
   // camera.
   auto* connection = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
   return connection ? connection->getControlObject() : nullptr;
}

// A height in 1/32 units as a 16-bit word, cut toward zero and clamped to 0..65535.
U16 heightWord(F64 value)
{
   // Written as a negated comparison so that NaN, which fails every comparison, lands here
   // together with zero and negative values. Converting any of those out-of-range values to U16
   // directly would be undefined.
   if (!(value > 0.0))
      return 0;
   return U16(std::min(value, 65535.0));
}

// A value as a byte, toward zero: 0 below 0 and for NaN, 255 above 255.
U8 toByte(F32 v)
{
   return v > 0.0f ? U8(std::min(v, 255.0f)) : 0;
}

// Linear mix from a at t = 0 to b at t = 1. The added 0.5 turns the truncation in toByte into
// rounding to nearest: t = 0.5 between 0 and 255 gives 127.5 + 0.5 = 128.
U8 blendChannel(F32 t, U8 a, U8 b)
{
   return toByte((1.0f - t) * F32(a) + t * F32(b) + 0.5f);
}

// The script's file name, expanded; false with an error when it does not expand.
bool expandName(const char* method, const char* name, std::string& out)
{
   char buffer[1024];
   if (!Con::expandScriptFilename(buffer, sizeof(buffer), name))
   {
      Con::errorf("Terraformer::%s - bad file name '%s'.", method, name);
      return false;
   }
   out = buffer;
   return true;
}

// The stream belongs to the caller and stays open on success. The method name only serves the
// error text.
bool openForWriting(const char* method, const std::string& name, FileStream& stream)
{
   if (ResManager::openFileForWrite(stream, name.c_str()))
      return true;
   Con::errorf("Terraformer::%s - could not open '%s' for writing.", method, name.c_str());
   return false;
}
} // namespace

// --- bitmaps and height words ------------------------------------------------------------------

void Terraformer::colourOf(F32 l, F32 waterLevel, U8 rgb[3])
{
   static const U8 green[3] = {20, 255, 20};
   static const U8 blue[3] = {20, 20, 255};
   // Testing the level for > 0 first also keeps the division on the next line from having a zero
   // divisor.
   const bool below = waterLevel > 0.0f && l <= waterLevel;
   // Below water the ramp runs from black at 0 to full blue at the water level; above it l itself
   // is the position, so green does not start again from black at the shore. With a level of 0.4,
   // l = 0.2 gives t = 0.5 and the colour (10, 10, 128), while l = 0.5 gives (10, 128, 10).
   const F32 position = below ? l / waterLevel : l;
   const F32 t = position > 0.0f ? std::min(position, 1.0f) : 0.0f; // NaN as 0
   for (S32 c = 0; c < 3; ++c)
      rgb[c] = blendChannel(t, 0, below ? blue[c] : green[c]);
}

// The edge is the current block size, not the register's. A register of another size wraps inside
// at(): one 128 wide in a 256 block appears four times, since column 130 reads 130 & 127 = 2.
std::unique_ptr<GBitmap> Terraformer::makeColourBitmap(const Heightfield& field) const
{
   auto bitmap = std::make_unique<GBitmap>(U32(mSize), U32(mSize));
   const Range range = getMinMax(field);
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
         colourOf(range.normalise(field.at(x, y)), mWaterLevel, bitmap->getAddress(U32(x), U32(mSize - 1 - y)));
   return bitmap;
}

// Values are taken as they are, without normalising, so the useful range is 0..1: 0.5 gives 127,
// anything from 1 up is white and anything below 0 black. Unlike makeColourBitmap this uses the
// register's own edge length.
std::unique_ptr<GBitmap> Terraformer::makeGreyBitmap(const Heightfield& field)
{
   auto bitmap = std::make_unique<GBitmap>(U32(field.size), U32(field.size));
   for (S32 y = 0; y < field.size; ++y)
      for (S32 x = 0; x < field.size; ++x)
      {
         const U8 grey = toByte(field.at(x, y) * 255.0f);
         U8* pixel = bitmap->getAddress(U32(x), U32(field.size - 1 - y));
         pixel[0] = pixel[1] = pixel[2] = grey;
      }
   return bitmap;
}

// Walks the block row by row with the shift added in points. The highest value gives size * 32,
// which is 8192 for a 256 block; at 2048 the product 65536 is clamped to 65535.
std::vector<U16> Terraformer::heightFieldWords(const Heightfield& field) const
{
   const Range range = getMinMax(field);
   std::vector<U16> words;
   words.reserve(size_t(mSize) * size_t(mSize));
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
      {
         // The mask wraps shifted coordinates around the block, negative ones too: with a shift of
         // -3 column 0 becomes -3 & 255 = 253.
         const F32 v = field.at(truncCoordinate(F32(x) + mShiftX) & mMask, truncCoordinate(F32(y) + mShiftY) & mMask);
         words.push_back(heightWord(F64(range.normalise(v)) * F64(mSize) * 32.0));
      }
   return words;
}

// --- terrain -----------------------------------------------------------------------------------

namespace
{
bool setTerrain(Terraformer* tf, const Heightfield& field)
{
   TerrainBlock* block = findTerrain();
   TerrainFile* file = block ? block->getFile() : nullptr;
   if (!file)
      return false;
   const Terraformer::Range range = tf->getMinMax(field);
   // At least 1, because the shift is divided by it next. A shift of 80 on squares of 8 moves the
   // register by 10 points.
   const F32 squareSize = F32(std::max(block->getSquareSize(), 1));
   const F32 sx = tf->getShiftX() / squareSize, sy = tf->getShiftY() / squareSize;
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
      {
         const F32 v = field.at(truncCoordinate(F32(x) + sx) & tf->getMask(),
                                truncCoordinate(F32(y) + sy) & tf->getMask());
         // The register's own range is stretched over the configured heights, so its absolute
         // values do not matter. With a minimum of 100 and a range of 300, a value halfway up
         // becomes 250 and is stored as 32 * 250 = 8000. Words end at 65535, so heights above
         // about 2048 are flattened.
         const F64 height = F64(tf->getMinHeight()) + F64(range.normalise(v)) * F64(tf->getHeightRange());
         file->mHeightMap[TerrainGrid::index(x, y)] = heightWord(32.0 * height);
      }
   // Called once, after the last height has been written.
   block->rebuildPyramid();
   return true;
}

// Fills the register from 16-bit height words of a 256 x 256 grid.
void readHeights(Heightfield& field, const TerrainFile& file)
{
   // Undoes the factor of 32 from setTerrain: word 8000 reads back as 250. The result is a height,
   // not a value in 0..1, and the minimum height is not taken off. Callers check that the register
   // is 256 wide; a smaller one would wrap and overwrite its own points.
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
         field.at(x, y) = F32(file.getHeight(x, y)) * 0.03125f;
}

// Returns true on each path. A failure shows only as a console message and a register full of
// zeros.
bool terrainData(Heightfield& field)
{
   // Cleared before the checks, so that a failed read leaves flat ground and not the register's
   // old contents.
   field.fill(0.0f);
   if (field.size != TerrainGrid::Size)
   {
      Con::errorf("Terraformer::terrainData - invalid blocksize.");
      return true;
   }
   TerrainBlock* block = findTerrain();
   if (!block || !block->getFile())
   {
      Con::warnf("Terraformer::terrainData - TerrainBlock 'terrain' not found.");
      return true;
   }
   readHeights(field, *block->getFile());
   return true;
}

// Same contract as terrainData: zeros and a message on failure, and true in each case.
bool terrainFile(Heightfield& field, const char* name)
{
   field.fill(0.0f);
   if (field.size != TerrainGrid::Size)
   {
      Con::errorf("Terraformer::terrainFile - invalid blocksize.");
      return true;
   }
   // The handle is a local that lives until the heights have been copied; the register keeps no
   // reference to the file.
   Resource<TerrainFile> file = ResourceManager ? ResourceManager->load(name) : nullptr;
   if (!file)
   {
      Con::errorf("Terraformer::terrainFile - invalid terrain file '%s'.", name);
      return true;
   }
   readHeights(field, *file);
   return true;
}
} // namespace

// --- materials ---------------------------------------------------------------------------------

void Terraformer::computeMaterials(const std::vector<const Heightfield*>& registers, const std::vector<S32>& slots,
                                   TerrainFile& file)
{
   // The loop over the points writes to each slot's map, used or not, so all of them have to exist
   // first. New maps start zeroed.
   for (U32 s = 0; s < TerrainGrid::MaterialSlots; ++s)
      if (!file.mMaterialAlphaMap[s])
         file.mMaterialAlphaMap[s].reset(new U8[TerrainGrid::Points]());
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
      {
         F32 w[TerrainGrid::MaterialSlots] = {};
         F32 total = 0.0f;
         S32 baseSlot = 0;
         F32 best = 0.0f;
         for (size_t k = 0; k < registers.size(); ++k)
         {
            // Registers that share a slot add up in w, but the base slot follows the strongest
            // single register. The comparison is strict, so on a tie the earlier register wins.
            // Slots must be below MaterialSlots, which setMaterials checks before calling.
            const F32 v = registers[k]->at(x, y);
            w[slots[k]] += v;
            total += v;
            if (v > best)
               best = v, baseSlot = slots[k];
         }
         // A point that no mask covers gets slot 0 at full weight, so that it still has a
         // material.
         if (registers.empty() || total == 0.0f)
         {
            std::fill(std::begin(w), std::end(w), 0.0f);
            w[0] = total = 1.0f;
         }
         // The limit is relative to the point's total, and the survivors are scaled up to fill the
         // gap. Weights 0.5, 0.4 and 0.1 lose the last one, leaving 0.9, and become 141 and 113;
         // truncation can leave the sum a little under 255.
         F32 kept = 0.0f;
         for (F32& weight : w)
         {
            if (weight < 0.15f * total)
               weight = 0.0f;
            kept += weight;
         }
         // Nothing survives when the weight is spread too thin, for example seven equal weights of
         // about 14.3% each. The test then gives zeros instead of a division by zero.
         const F32 f = kept != 0.0f ? 1.0f / kept : 0.0f;
         const U32 index = TerrainGrid::index(x, y);
         for (U32 s = 0; s < TerrainGrid::MaterialSlots; ++s)
            file.mMaterialAlphaMap[s][index] = toByte(w[s] * f * 255.0f);
         file.mBaseMaterialMap[index] = U8(baseSlot);
      }
}

namespace
{
// Splits at whitespace, so runs of blanks give no empty words. Text beyond the first 1023
// characters is ignored.
std::vector<std::string> words(const char* text)
{
   std::istringstream in(std::string(text).substr(0, 1023));
   std::vector<std::string> out;
   for (std::string word; in >> word;)
      out.push_back(word);
   return out;
}

// Pairs the k-th register with the k-th material and gives each distinct name one slot, in order
// of first appearance and ignoring case. Registers "1 2 3" with materials "grass rock Grass" give
// slots 0, 1, 0 and two names. Material words beyond the number of registers are ignored.
bool setMaterials(Terraformer* tf, const char* registerText, const char* materialText)
{
   const std::vector<std::string> numbers = words(registerText), materials = words(materialText);
   std::vector<std::string> names;
   std::vector<S32> slots;
   std::vector<const Heightfield*> registers;
   for (size_t k = 0; k < numbers.size(); ++k)
   {
      const std::string name = k < materials.size() ? materials[k] : "";
      auto same = [&](const std::string& n) { return strcasecmp(n.c_str(), name.c_str()) == 0; };
      auto found = std::find_if(names.begin(), names.end(), same);
      // For a new name the search ends at names.end(), so this is the index the name is about to
      // get. It has to be computed before push_back, which may invalidate the iterator.
      slots.push_back(S32(found - names.begin()));
      if (found == names.end())
         names.push_back(name);
      // The pointer stays good while later rounds create more registers, because the terraformer
      // holds each one through its own unique_ptr.
      registers.push_back(tf->getRegister(strToInt(numbers[k].c_str())));
   }
   // The slot numbers index fixed arrays of MaterialSlots entries in computeMaterials, so a larger
   // count must not get past this point.
   if (names.size() > TerrainGrid::MaterialSlots)
   {
      Con::errorf("maximum number of DML Material Exceeded");
      return false;
   }
   for (const Heightfield* field : registers)
      if (field->size != TerrainGrid::Size)
      {
         Con::errorf("Terraformer::setMaterials - register %d is %d wide; the terrain needs %d.", field->number,
                     field->size, TerrainGrid::Size);
         return false;
      }
   // The arguments are checked before the terrain is looked for, so that a
   // bad call says why whether or not a terrain is loaded.
   TerrainBlock* server = findTerrain();
   // Both copies are required. Without a local client connection, or before the terrain has
   // reached the client, the method gives false without a message.
   TerrainBlock* client = server ? findClientTerrain(server) : nullptr;
   if (!server || !client || !server->getFile() || !client->getFile())
      return false;
   // These pointers refer to the strings in names, which must not change or go away until
   // setMaterialNames has been called for the last time.
   std::vector<const char*> nameTexts;
   for (const std::string& name : names)
      nameTexts.push_back(name.c_str());
   // Host and client share the file when both loaded it through the
   // resource manager; a second file gets the same data.
   for (TerrainBlock* block : {server, client})
      if (block == server || block->getFile() != server->getFile())
      {
         block->setMaterialNames(U32(nameTexts.size()), nameTexts.data());
         Terraformer::computeMaterials(registers, slots, *block->getFile());
      }
   // Both blocks are rebuilt even when they share one file and the loop above filled it only once.
   for (TerrainBlock* block : {server, client})
   {
      block->rebuildPyramid();
      block->rebuildMaterials();
   }
   return true;
}
} // namespace

// --- camera ------------------------------------------------------------------------------------

namespace
{
// Places the camera at (x, y, z), but lifts it to 10 above the terrain if it would be less than 2
// above it. Over ground at 50, z = 51 becomes 60 and z = 52 stays. Where the terrain is missing or
// reports no height, z is used as given.
void setCameraPosition(F32 x, F32 y, F32 z)
{
   SceneObject* camera = findCamera();
   if (!camera)
   {
      Con::warnf("Terraformer::setCameraPosition: could not get camera.");
      return;
   }
   if (TerrainBlock* block = findTerrain())
   {
      // The height lookup takes terrain coordinates, so a copy of the point is transformed. The
      // camera itself is placed with the untransformed x and y.
      Point3F local(x, y, 0.0f);
      block->getWorldTransform().mulPointInPlace(local);
      F32 height = 0.0f;
      if (block->getHeight(Point2F(local.x, local.y), &height) && z < height + 2.0f)
         z = height + 10.0f;
   }
   // Starting from the current transform keeps the viewing direction; only the position is
   // replaced.
   MatrixF transform = camera->getTransform();
   transform.setPosition(Point3F(x, y, z));
   camera->setTransform(transform);
}
} // namespace

// --- script methods ----------------------------------------------------------------------------

ConsoleMethod(Terraformer, setTerrain, bool, 3, 3, "(register)")
{
   if (!setTerrain(object, *object->getRegister(strToInt(argv[2]))))
      return false;
   // The ground under the camera may just have moved. Passing z = 0 is deliberate: stored heights
   // are never negative, so 0 is always less than 2 above the ground and the camera ends up 10
   // above the new surface.
   if (SceneObject* camera = findCamera())
   {
      const Point3F at = camera->getTransform().getPosition();
      setCameraPosition(at.x, at.y, 0.0f);
   }
   else
      setCameraPosition(0.0f, 0.0f, 0.0f); // only warns
   return true;
}

ConsoleMethod(Terraformer, terrainData, bool, 3, 3, "(register)")
{
   return terrainData(*object->getRegister(strToInt(argv[2])));
}

ConsoleMethod(Terraformer, terrainFile, bool, 4, 4, "(register, terrain file)")
{
   return terrainFile(*object->getRegister(strToInt(argv[2])), argv[3]);
}

ConsoleMethod(Terraformer, setMaterials, bool, 4, 4, "(register list, material list)")
{
   return setMaterials(object, argv[2], argv[3]);
}

// Despite its name this writes the colour-coded picture that previewScaled shows, with the
// register's range stretched over the colours. The file is opened first, so a bad name ends the
// call before a bitmap is built.
ConsoleMethod(Terraformer, saveGreyscale, bool, 4, 4, "(register, file name)")
{
   std::string name;
   FileStream stream;
   if (!expandName("saveGreyscale", argv[3], name) || !openForWriting("saveGreyscale", name, stream))
      return false;
   const std::unique_ptr<GBitmap> bitmap = object->makeColourBitmap(*object->getRegister(strToInt(argv[2])));
   if (!bitmap->writePNG(stream) || stream.getStatus() != Stream::Ok)
   {
      Con::errorf("Terraformer::saveGreyscale - could not write '%s'.", name.c_str());
      return false;
   }
   return true;
}

ConsoleMethod(Terraformer, loadGreyscale, bool, 4, 4, "(register, file name)")
{
   std::string name;
   if (!expandName("loadGreyscale", argv[3], name) || !ResourceManager)
      return false;
   // This instance is owned here and freed on each return. The bitmap pointer below points to the
   // same object and must not be used after it.
   std::unique_ptr<ResourceInstance> instance(ResourceManager->loadInstanceByPath(name.c_str()));
   // Null for a file that could not be loaded as well as for a resource that is no bitmap.
   auto* bitmap = dynamic_cast<GBitmap*>(instance.get());
   if (!bitmap)
      return false;
   Heightfield& field = *object->getRegister(strToInt(argv[2]));
   const U32 size = U32(field.size);
   // Larger images are accepted, and only their first size columns and rows are used. On refusal
   // the register keeps its values.
   if (bitmap->getWidth() < size || bitmap->getHeight() < size || bitmap->getBytesPerPixel() < 3)
   {
      Con::errorf("Terraformer::loadGreyscale - '%s' is %ux%u with %u bytes per pixel; the register needs "
                  "%ux%u with 3.",
                  name.c_str(), bitmap->getWidth(), bitmap->getHeight(), bitmap->getBytesPerPixel(), size, size);
      return false;
   }
   for (U32 y = 0; y < size; ++y)
      for (U32 x = 0; x < size; ++x)
      {
         // Rows are flipped as in the bitmaps written above, so that a saved picture loads the
         // right way up.
         const U8* p = bitmap->getAddress(x, size - 1 - y);
         // The weights are the usual luma factors 0.299, 0.587 and 0.114 divided by 256. A grey
         // pixel of 128 gives 0.5 and white gives 255 / 256, so the result stays just below 1. A
         // fourth byte per pixel is not read.
         field.at(S32(x), S32(y)) = F32(p[0]) * 0.0011679687f + F32(p[1]) * 0.0022929688f +
                                    F32(p[2]) * 0.0004453125f;
      }
   return true;
}

// Writes the words of heightFieldWords one after the other with no header, so whoever reads the
// file has to know the block size. A 256 block makes 65536 words.
ConsoleMethod(Terraformer, saveHeightField, bool, 4, 4, "(register, file name)")
{
   std::string name;
   FileStream stream;
   if (!expandName("saveHeightField", argv[3], name) || !openForWriting("saveHeightField", name, stream))
      return false;
   for (U16 word : object->heightFieldWords(*object->getRegister(strToInt(argv[2]))))
      stream.write(word);
   if (stream.getStatus() != Stream::Ok)
   {
      Con::errorf("Terraformer::saveHeightField - could not write '%s'.", name.c_str());
      return false;
   }
   return true;
}

namespace
{
// Serves both preview methods, so the error names "preview" for previewScaled too. A missing
// object and one of the wrong type give the same message.
GuiTerrPreviewCtrl* findPreview(const char* name)
{
   auto* control = dynamic_cast<GuiTerrPreviewCtrl*>(Sim::findObject(name));
   if (!control)
      Con::errorf("Terraformer::preview - '%s' is no GuiTerrPreviewCtrl.", name);
   return control;
}
} // namespace

// Suited to masks and other data in 0..1, since values are not normalised; a register of heights
// read by terrainData would come out almost all white. The control receives ownership of the
// bitmap.
ConsoleMethod(Terraformer, preview, void, 4, 4, "(control, register)")
{
   if (GuiTerrPreviewCtrl* control = findPreview(argv[2]))
      control->setPreviewBitmap(Terraformer::makeGreyBitmap(*object->getRegister(strToInt(argv[3]))));
}

// Normalises by the register's range first, so this is the one to use for heights. Colours also
// depend on the current water level.
ConsoleMethod(Terraformer, previewScaled, void, 4, 4, "(control, register)")
{
   if (GuiTerrPreviewCtrl* control = findPreview(argv[2]))
      control->setPreviewBitmap(object->makeColourBitmap(*object->getRegister(strToInt(argv[3]))));
}

// Gives "x y z" with six decimals each. Without a camera the text is three zeros, so a script can
// still split it into three numbers.
ConsoleMethod(Terraformer, getCameraPosition, const char*, 2, 2, "()")
{
   Point3F at(0.0f, 0.0f, 0.0f);
   if (SceneObject* camera = findCamera())
      at = camera->getTransform().getPosition();
   else
      Con::warnf("Terraformer::getCameraPosition: could not get camera.");
   char* buffer = Con::getReturnBuffer(96);
   strFormat(buffer, 96, "%f %f %f", at.x, at.y, at.z);
   return buffer;
}

// Leaving out z passes 0, which over terrain means 10 above the ground.
ConsoleMethod(Terraformer, setCameraPosition, void, 4, 5, "(x, y, [z])")
{
   setCameraPosition(strToFloat(argv[2]), strToFloat(argv[3]), argc > 4 ? strToFloat(argv[4]) : 0.0f);
}
