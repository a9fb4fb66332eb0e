// TerrainBlock: fields, life cycle, ghosting, hole runs, materials and the
// script functions.
#include "terrain/terrData.h"

#include "collision/convex.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformString.h"
#include "sim/net/netConnection.h"
#include "terrain/blender.h"
#include "terrain/terrRender.h"

#include <cstdio>
#include <cmath>
#include <cstring>

// Keeps a terrain block in step between a server and its ghosts, and turns its stored settings
// into live state. A server loads the terrain file by name and sends its CRC with the other
// fields; a ghost keeps these in unpackUpdate, then loads its own copy in checkedOnAdd and rejects
// it when the CRC differs. Holes exist both as a run list, which is a field and is sent, and as
// Empty bits in the file's flag map; packEmptySquares and unpackEmpties convert between the two.
// Material names and alpha maps belong to the file, so the blender has to be rebuilt after the
// names change.
IMPLEMENT_CO_NETOBJECT_V1(TerrainBlock);

ResourceInstance* constructTerrainFile(Stream& stream)
{
   return TerrainFile::load(stream);
}

namespace
{
// A name the host or a file chose may name only something below the mod
// paths.
bool isModPathName(const char* name)
{
   // The order of the tests matters: the name and the global ResourceManager pointer are both
   // checked for null before the call that needs them.
   return name && ResManager::isWritablePath(name) && ResourceManager &&
          ResourceManager->isBelowModPath(name);
}

// Run entry: low 16 bits the first square, high 16 bits the square count.
U32 runStart(S32 run)
{
   // For example, run 196613 is 3 * 65536 + 5: squares 5, 6 and 7.
   return U32(run) & 0xFFFF;
}
U32 runLength(S32 run)
{
   // The cast to U32 comes before the shift because a run of 32768 or more squares is negative as
   // an S32, and a signed shift would drag the sign bit into the length.
   return U32(run) >> 16;
}

// True if no run reaches past the last grid point, which unpackEmpties relies on when it indexes
// the flag map. Start and length are at most 65535 each, so their sum cannot overflow a U32. An
// empty list passes.
bool runsFitGrid(const Vector<S32>& runs)
{
   for (S32 run : runs)
      if (runStart(run) + runLength(run) > TerrainGrid::Points)
         return false;
   return true;
}

// The name with ".ter" appended unless it already ends in that extension.
std::string terrainFileName(const char* name)
{
   std::string result(name);
   if (!ResManager::hasExtension(name, ".ter"))
      result += ".ter";
   return result;
}
} // namespace

void TerrainBlock::registerFields()
{
   Parent::registerFields();
   removeField("position"); // the position always follows squareSize
   addGroup("Media");
   addField("detailTexture", TypeFilename, Offset(mDetailTextureName, TerrainBlock));
   addField("terrainFile", TypeFilename, Offset(mTerrFileName, TerrainBlock));
   addField("bumpTexture", TypeFilename, Offset(mBumpTextureName, TerrainBlock));
   endGroup("Media");
   addGroup("Misc");
   addField("squareSize", TypeS32, Offset(mSquareSize, TerrainBlock));
   // The field exposes the run list and not the flag map, so squares edited in the map reach it
   // through packEmptySquares.
   addField("emptySquares", TypeS32Vector, Offset(mEmptySquareRuns, TerrainBlock));
   addField("bumpScale", TypeF32, Offset(mBumpScale, TerrainBlock));
   addField("bumpOffset", TypeF32, Offset(mBumpOffset, TerrainBlock));
   addField("zeroBumpScale", TypeS32, Offset(mZeroBumpScale, TerrainBlock));
   endGroup("Misc");
}

TerrainBlock::TerrainBlock()
{
   mTypeMask |= StaticObjectType | TerrainObjectType | StaticRenderedObjectType | (1u << 28);
   mNetFlags |= Ghostable | ScopeAlways;
   // Without an active device there is nothing to register with, so the destructor tests the id
   // before it unregisters. The callback holds this block's pointer and must not outlive it.
   if (GFXDevice* device = GFXDevice::getActive())
      mTexCallbackId = device->getTextureManager()->registerTexCallback(onDeviceEvent, this);
}

TerrainBlock::~TerrainBlock()
{
   getConvexList().deleteAll();
   if (mTexCallbackId >= 0)
      if (GFXDevice* device = GFXDevice::getActive())
         device->getTextureManager()->unregisterTexCallback(mTexCallbackId);
}

// --- life cycle ------------------------------------------------------------------------------

bool TerrainBlock::loadFile(bool isClient)
{
   // A ghost may load just names that pass isModPathName, since its name came from the host; a
   // server's name is not restricted. A refused name leaves the resource empty and so ends in the
   // same error as a missing file.
   const char* name = mTerrFileName ? mTerrFileName : "";
   Resource<TerrainFile> file;
   if (!isClient || isModPathName(name))
      file = ResourceManager ? ResourceManager->load(name, true) : nullptr;
   if (!file)
   {
      if (isClient)
         NetConnection::setPacketError("You are missing a file needed to play this mission: %s",
                                       name);
      return false;
   }
   attachFile(file);
   return true;
}

bool TerrainBlock::onAdd()
{
   if (!Parent::onAdd())
      return false;
   return checkedOnAdd();
}

// Builds the live state in dependent steps: transform, file, bounds, then ghost or server data,
// and last the holes, which need the file's flag map. A false return means the block could not be
// set up.
bool TerrainBlock::checkedOnAdd()
{
   if (mSquareSize < 1)
   {
      Con::errorf("TerrainBlock::onAdd: squareSize %d is not a positive size.", mSquareSize);
      return false;
   }
   // The corner goes 128 squares below the origin on both axes, which centres a 256-square block
   // there. With squareSize 8 it lies at (-1024, -1024, 0). Rotation and scale in the matrix are
   // kept, but any earlier position is overwritten.
   const F32 half = -128.0f * F32(mSquareSize);
   MatrixF transform(mObjToWorld);
   transform.setPosition(Point3F(half, half, 0.0f));
   setTransform(transform);
   if (!loadFile(isGhost()))
      return false;
   // The box is far larger than one block because the grid wraps and the terrain has no edge at
   // the block's border. It must be in place before resetWorldBox.
   mObjBox = Box3F(-1e8f, -1e8f, -1e8f, 1e8f, 1e8f, 1e8f);
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   if (isGhost())
   {
      // The two files must match exactly, because heights are not sent: a ghost with another file
      // would collide with and draw a different ground than the server.
      if (mCRC != mFile.getEntry()->mCrc)
      {
         NetConnection::setPacketError(
             "Your terrain file doesn't match the version that is running on the server.");
         return false;
      }
      // Starts fully white, at three bytes per texel, until setLightMap supplies another map.
      mLightMap.reset(new GBitmap(LightMapSize, LightMapSize));
      std::memset(mLightMap->getWritableBits(), 255, LightMapSize * LightMapSize * 3);
      // The blender is built here for ghosts; a server gets one when rebuildMaterials runs for
      // another reason, such as addMaterialSlot.
      if (!rebuildMaterials())
         return false;
      if (GFXDevice::getActive())
         mDynamicLightTexture = GFXTexHandle("common/lighting/lightFalloffMono",
                                             &GFXDefaultStaticDiffuseProfile);
   }
   else
      mCRC = mFile.getEntry()->mCrc;
   // The server branch above stored the CRC of the file it loaded, and packUpdate sends that value
   // for ghosts to compare.
   addToScene();
   return unpackEmpties();
}

void TerrainBlock::onRemove()
{
   // The blender was built with a pointer to this block, so it is released first, while the block
   // is still complete.
   mBlender.reset();
   removeFromScene();
   TerrainRender::flushTextureCache();
   Parent::onRemove();
}

void TerrainBlock::setTransform(const MatrixF& transform)
{
   Parent::setTransform(transform);
   // The render transform follows at once, so the terrain is drawn exactly where it collides, with
   // no interpolation between the two.
   setRenderTransform(transform);
}

void TerrainBlock::attachFile(const Resource<TerrainFile>& file)
{
   mFile = file;
}

// --- ghosting ------------------------------------------------------------------------------------
//
// Initial update (mask bit 1):
//   flag 1, CRC u32, terrainFile, detailTexture, bumpTexture (strings),
//   bumpScale f32, bumpOffset f32, zeroBumpScale s32, squareSize s32,
//   run count u32, runs u32 each
// Hole update (mask bit 4): flag 0, flag 1, run count u32, runs u32 each

namespace
{
void writeRuns(BitStream* stream, const Vector<S32>& runs)
{
   stream->write(U32(runs.size()));
   for (S32 run : runs)
      stream->write(U32(run));
}

// Reads a run list from a peer; more than the block keeps is a packet error.
bool readRuns(BitStream* stream, Vector<S32>& runs)
{
   // The count is checked before the vector is sized, so a bad packet cannot ask for a huge
   // allocation. A count equal to MaxEmptyRunPairs is accepted, as packEmptySquares can produce
   // that many. On false the contents of runs may be incomplete and must not be used.
   U32 count = 0;
   stream->read(&count);
   if (stream->hasError())
      return false;
   if (count > TerrainBlock::MaxEmptyRunPairs)
   {
      NetConnection::setPacketError("Invalid packet TerrainBlock::unpackUpdate(): %u hole runs",
                                    count);
      return false;
   }
   runs.setSize(count);
   for (U32 i = 0; i < count; ++i)
   {
      U32 run = 0;
      stream->read(&run);
      runs[i] = S32(run);
   }
   return !stream->hasError();
}
} // namespace

// Writes the layout described above; unpackUpdate must read the same fields in the same order and
// with the same types. The second flag is written only when the first is false, and an initial
// update already carries the runs. Returning 0 leaves no mask bits to be sent again.
U32 TerrainBlock::packUpdate(NetConnection*, U32 mask, BitStream* stream)
{
   if (stream->writeFlag(mask & InitMask))
   {
      stream->write(mCRC);
      stream->writeString(mTerrFileName ? mTerrFileName : "");
      stream->writeString(mDetailTextureName ? mDetailTextureName : "");
      stream->writeString(mBumpTextureName ? mBumpTextureName : "");
      // Written as a negated comparison so that NaN is caught as well as zero and negative values.
      // The corrected scale is stored in the field, so the server keeps the value its ghosts
      // receive.
      if (!(mBumpScale > 0.0f))
      {
         Con::errorf("Bump scale cannot be less than or equal to 0.  Setting to 0.0001.");
         mBumpScale = 0.0001f;
      }
      stream->write(mBumpScale);
      stream->write(mBumpOffset);
      stream->write(mZeroBumpScale);
      stream->write(mSquareSize);
      writeRuns(stream, mEmptySquareRuns);
   }
   else if (stream->writeFlag(mask & EmptyMask))
      writeRuns(stream, mEmptySquareRuns);
   return 0;
}

void TerrainBlock::unpackUpdate(NetConnection*, BitStream* stream)
{
   if (stream->readFlag())
   {
      // Everything is read into locals and assigned after the checks, so a rejected packet leaves
      // the block's fields unchanged. The one name buffer is reused, so each string must enter the
      // string table before the next read overwrites it.
      char name[256];
      U32 crc = 0;
      stream->read(&crc);
      stream->readString(name);
      StringTableEntry terrFile = StringTable::insert(name);
      stream->readString(name);
      StringTableEntry detail = StringTable::insert(name);
      stream->readString(name);
      StringTableEntry bump = StringTable::insert(name);
      F32 bumpScale = 0.0f, bumpOffset = 0.0f;
      S32 zeroBumpScale = 0, squareSize = 0;
      stream->read(&bumpScale);
      stream->read(&bumpOffset);
      stream->read(&zeroBumpScale);
      stream->read(&squareSize);
      Vector<S32> runs;
      if (!readRuns(stream, runs))
         return;
      if (squareSize < 1)
      {
         NetConnection::setPacketError("Invalid packet TerrainBlock::unpackUpdate(): squareSize %d",
                                       squareSize);
         return;
      }
      mCRC = crc;
      mTerrFileName = terrFile;
      mDetailTextureName = detail;
      mBumpTextureName = bump;
      mBumpScale = bumpScale;
      mBumpOffset = bumpOffset;
      mZeroBumpScale = zeroBumpScale;
      mSquareSize = squareSize;
      // The runs are just stored here. checkedOnAdd applies them through unpackEmpties once the
      // file is loaded, and that call also checks that they fit the grid.
      mEmptySquareRuns = runs;
   }
   else if (stream->readFlag())
   {
      Vector<S32> runs;
      if (!readRuns(stream, runs))
         return;
      // Checked before the list is stored, so a bad update keeps both the old runs and the old
      // holes.
      if (!runsFitGrid(runs))
      {
         Con::errorf("TerrainBlock::unpackEmpties: invalid entry.");
         return;
      }
      mEmptySquareRuns = runs;
      // With no file attached yet, the stored runs wait for the unpackEmpties call in
      // checkedOnAdd.
      if (getFile())
         unpackEmpties();
   }
}

// --- hole runs -------------------------------------------------------------------------------

void TerrainBlock::packEmptySquares()
{
   // Rebuilds the run list from the flag map and marks it for sending; call it after editing Empty
   // bits. Without a file the old list stays as it is.
   TerrainFile* file = getFile();
   if (!file)
      return;
   mEmptySquareRuns.clear();
   U32 start = 0;
   bool inRun = false;
   // The loop goes one step past the last square, where empty is forced to false, so a run that
   // touches the end of the grid is still closed. Squares 5 to 7 empty give start 5, and at i = 8
   // the entry 5 | (3 << 16) is stored. When the list is full, later holes remain in the flag map
   // but not in the list.
   for (U32 i = 0; i <= TerrainGrid::Points && mEmptySquareRuns.size() < MaxEmptyRunPairs; ++i)
   {
      const bool empty = i < TerrainGrid::Points && (file->mFlagMap[i] & TerrainFile::Empty);
      if (empty && !inRun)
         start = i;
      else if (!empty && inRun)
         mEmptySquareRuns.push_back(S32(start | ((i - start) << 16)));
      inRun = empty;
   }
   if (mEmptySquareRuns.size() == MaxEmptyRunPairs)
      Con::warnf("TerrainBlock::packEmptySquares: More than %d run pairs encountered.  Extras "
                 "will not persist.",
                 MaxEmptyRunPairs);
   markDirty(EmptyMask);
}

// Replaces the file's holes with those in the run list, so Empty bits not yet packed are lost.
// Returns false with no file or with a run outside the grid.
bool TerrainBlock::unpackEmpties()
{
   TerrainFile* file = getFile();
   if (!file)
      return false;
   // Every run is checked first, so that a bad one leaves the holes as they were.
   if (!runsFitGrid(mEmptySquareRuns))
   {
      Con::errorf("TerrainBlock::unpackEmpties: invalid entry.");
      return false;
   }
   // Clears just the Empty bit, keeping the other flags of each square. Bits are then set with OR,
   // so overlapping runs do no harm and a run of length 0 sets nothing.
   for (U16& flags : file->mFlagMap)
      flags &= ~TerrainFile::Empty;
   for (S32 run : mEmptySquareRuns)
      for (U32 i = runStart(run); i < runStart(run) + runLength(run); ++i)
         file->mFlagMap[i] |= TerrainFile::Empty;
   // Must follow the flag changes, since it refreshes what is derived from them.
   refreshEmptyBits();
   return true;
}

// --- materials -------------------------------------------------------------------------------

void TerrainBlock::readAlphas(S32 x, S32 y, U8 out[TerrainGrid::MaterialSlots]) const
{
   // A slot without an alpha map, or a block without a file, reads as 0, so out is filled
   // completely in each case.
   const TerrainFile* file = getFile();
   const U32 index = TerrainGrid::index(x, y);
   for (U32 m = 0; m < TerrainGrid::MaterialSlots; ++m)
      out[m] = file && file->mMaterialAlphaMap[m] ? file->mMaterialAlphaMap[m][index] : 0;
}

void TerrainBlock::writeAlphas(S32 x, S32 y, const U8 in[TerrainGrid::MaterialSlots])
{
   // Values for slots without an alpha map are dropped; no map is allocated here.
   TerrainFile* file = getFile();
   if (!file)
      return;
   const U32 index = TerrainGrid::index(x, y);
   for (U32 m = 0; m < TerrainGrid::MaterialSlots; ++m)
      if (file->mMaterialAlphaMap[m])
         file->mMaterialAlphaMap[m][index] = in[m];
}

// Returns the slot of a material, adding it if needed, or -1 with no file or no free slot.
S32 TerrainBlock::addMaterialSlot(const char* name)
{
   TerrainFile* file = getFile();
   if (!file)
      return -1;
   // All slots are searched before a free one is taken, so a name already present, in any letter
   // case, does not get a second slot.
   for (U32 m = 0; m < TerrainGrid::MaterialSlots; ++m)
      if (file->mMaterialFileName[m] && strCompareNoCase(file->mMaterialFileName[m], name) == 0)
         return S32(m);
   for (U32 m = 0; m < TerrainGrid::MaterialSlots; ++m)
      if (!file->mMaterialFileName[m] || !*file->mMaterialFileName[m])
      {
         file->mMaterialFileName[m] = StringTable::insert(name, true);
         // The new map is zeroed, so the material covers nothing until writeAlphas or another
         // writer gives it weight.
         file->mMaterialAlphaMap[m].reset(new U8[TerrainGrid::Points]());
         rebuildMaterials();
         return S32(m);
      }
   return -1;
}

void TerrainBlock::setMaterialNames(U32 count, const char** names)
{
   TerrainFile* file = getFile();
   if (!file)
      return;
   // Slots from count on are cleared, and names beyond MaterialSlots are ignored. Alpha maps and
   // the blender are untouched, so rebuildMaterials has to run before the new names show.
   for (U32 m = 0; m < TerrainGrid::MaterialSlots; ++m)
      file->mMaterialFileName[m] = m < count ? StringTable::insert(names[m], true) : nullptr;
}

// Discards the blender and the cached textures and builds both anew from the file's material
// names. Returns false if no file is attached, and by then the old blender is already gone.
bool TerrainBlock::rebuildMaterials()
{
   TerrainRender::flushTextureCache();
   mBlender.reset();
   TerrainFile* file = getFile();
   if (!file)
      return false;
   // Counting stops at the first null or empty name, so used slots must be contiguous. With names
   // in slots 0, 1 and 3, count is 2 and slot 3 gets no source.
   U32 count = 0;
   while (count < TerrainGrid::MaterialSlots && file->mMaterialFileName[count] &&
          *file->mMaterialFileName[count])
      ++count;
   // Each counted slot gets a zeroed map if it had none, so addSource below never receives a null
   // alpha pointer.
   for (U32 m = 0; m < count; ++m)
      if (!file->mMaterialAlphaMap[m])
         file->mMaterialAlphaMap[m].reset(new U8[TerrainGrid::Points]());
   mBlender.reset(new TerrainBlender(this));
   for (U32 m = 0; m < count; ++m)
   {
      // The names come with the file the host chose: only textures below
      // the mod paths are loaded.
      GFXTexHandle texture;
      const char* name = file->mMaterialFileName[m];
      // A refused name is logged and its source is added with an empty texture, so slot numbers in
      // the blender still match those in the file. Without a device the texture is empty too.
      if (GFXDevice::getActive() && !isModPathName(name))
         Con::errorf("TerrainBlock::rebuildMaterials: %s is not below the mod paths.", name);
      else if (GFXDevice::getActive())
         texture = GFXTexHandle(name, &GFXDefaultStaticDiffuseProfile);
      mBlender->addSource(m, texture, file->mMaterialAlphaMap[m].get());
   }
   mLightMapTexture = nullptr;
   // Runs after the last addSource, so that the opacity maps take in every source.
   mBlender->updateOpacityMaps();
   return true;
}

void TerrainBlock::setLightMap(std::unique_ptr<GBitmap> map)
{
   mLightMap = std::move(map);
   // Dropping the texture makes the next getLightMapTexture call create one from the new bitmap.
   mLightMapTexture = nullptr;
}

// Looks up the light at a hit's world x and y, taking the nearest lower texel without filtering.
// Returns false, leaving colour untouched, when there is no usable map, output or size.
bool TerrainBlock::sampleLightMap(const RayInfo& hit, ColorF* colour)
{
   const F32 size = getBlockWorldSize();
   if (!mLightMap || !colour || size <= 0.0f || !mLightMap->getWidth() || !mLightMap->getHeight())
      return false;
   auto coordinate = [size](F32 world, U32 texels) {
      // Maps a world coordinate to a texel, wrapping at the block's size. With size 2048 and 512
      // texels, world 1536 gives t = 1.25, wrapped to 0.25, which is texel 128.
      F32 t = (world + size * 0.5f) / size;
      t -= std::floor(t);
      // An infinite or NaN coordinate must be replaced before the cast to U32, which is undefined
      // for such values.
      if (!std::isfinite(t))
         t = 0.0f;
      // A tiny negative t can round to exactly 1 after the wrap, which would index one texel past
      // the end; the clamp prevents that.
      return std::min(U32(t * F32(texels)), texels - 1);
   };
   ColorI c;
   if (!mLightMap->getColor(coordinate(hit.point.x, mLightMap->getWidth()),
                            coordinate(hit.point.y, mLightMap->getHeight()), c))
      return false;
   *colour = ColorF(c.red / 255.0f * 2.0f, c.green / 255.0f * 2.0f, c.blue / 255.0f * 2.0f,
                    c.alpha / 255.0f * 2.0f);
   return true;
}

// Creates the texture on first use and keeps it. The result is empty while there is no bitmap or
// no active device, and a later call tries again.
GFXTexHandle TerrainBlock::getLightMapTexture()
{
   if (!mLightMapTexture && mLightMap && GFXDevice::getActive())
      mLightMapTexture = GFXTexHandle(mLightMap.get(), &GFXDefaultPersistentProfile, false);
   return mLightMapTexture;
}

void TerrainBlock::onDeviceEvent(U32 eventCode, void*)
{
   // Other events need no work here. The block pointer passed at registration is unused, because
   // both releases below are static calls.
   if (eventCode != GFXTextureManager::EventZombify)
      return;
   TerrainRender::flushTextureCache();
   TerrainBlender::releaseBlendTarget();
}

// --- script functions ------------------------------------------------------------------------

namespace
{
// A round hill that repeats every 128 squares, peaking at 20000 in the middle of each tile and 0
// from 64 squares outwards. At (64, 32) the distance is 32, so fall is 0.5 and the height 5000.
U16 domeHeight(S32 x, S32 y)
{
   const F64 dx = 64 - (x & 127), dy = 64 - (y & 127);
   const F64 fall = 1.0 - std::min(1.0, std::sqrt(dx * dx + dy * dy) / 64.0);
   return U16(20000.0 * fall * fall);
}

// A slot name from a texture file name: the text before its last '.'.
StringTableEntry materialSlotName(const char* fileName)
{
   std::string name(fileName);
   const size_t dot = name.rfind('.');
   if (dot != std::string::npos)
      name.resize(dot);
   return StringTable::insert(name.c_str(), true);
}

// Ghosts are excluded so that script queries read the server's terrain. An object of another type,
// or none at all, gives nullptr.
TerrainBlock* findServerTerrain()
{
   auto* block = dynamic_cast<TerrainBlock*>(Sim::findObject("Terrain"));
   return block && !block->isGhost() ? block : nullptr;
}
} // namespace

ConsoleFunction(makeTestTerrain, void, 2, 10, "")
{
   // The file is built and written without a block and freed on return. Script arguments from
   // argv[2] on fill the material slots from 0.
   std::unique_ptr<TerrainFile> file(new TerrainFile);
   if (argc < 4)
      file->mMaterialFileName[0] = StringTable::insert("Default", true);
   else
      for (S32 i = 2; i < argc; ++i)
         file->mMaterialFileName[i - 2] = materialSlotName(argv[i]);
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
         file->mHeightMap[TerrainGrid::index(x, y)] = domeHeight(x, y);
   file->writeFile(terrainFileName(argv[1]).c_str());
}

ConsoleFunction(getTerrainHeight, F32, 2, 2, "")
{
   F32 x = 0.0f, y = 0.0f;
   std::sscanf(argv[1], "%f %f", &x, &y);
   TerrainBlock* block = findServerTerrain();
   F32 height = 0.0f;
   if (!block)
      return 0.0f;
   // getHeight takes coordinates relative to the block's corner, so the position is subtracted:
   // with the corner at (-1024, -1024), world (0, 0) becomes (1024, 1024). A result of 0 can also
   // mean no server terrain or no height at that point.
   const Point3F position = block->getPosition();
   return block->getHeight(Point2F(x - position.x, y - position.y), &height) ? height : 0.0f;
}

ConsoleMethod(TerrainBlock, save, bool, 3, 3, "")
{
   // File names are at most 255 characters.
   const std::string name = std::string(argv[2]).substr(0, 255);
   TerrainFile* file = object->getFile();
   return file && file->writeFile(terrainFileName(name.c_str()).c_str());
}

ConsoleMethod(TerrainBlock, setTextureScript, void, 3, 3, "")
{
   if (TerrainFile* file = object->getFile())
      file->setTextureScript(argv[2]);
}

ConsoleMethod(TerrainBlock, setHeightfieldScript, void, 3, 3, "")
{
   if (TerrainFile* file = object->getFile())
      file->setHeightfieldScript(argv[2]);
}

ConsoleMethod(TerrainBlock, getTextureScript, const char*, 2, 2, "")
{
   TerrainFile* file = object->getFile();
   // Without a file, script receives an empty string, never a null pointer.
   return file ? file->getTextureScript() : "";
}

ConsoleMethod(TerrainBlock, getHeightfieldScript, const char*, 2, 2, "")
{
   TerrainFile* file = object->getFile();
   return file ? file->getHeightfieldScript() : "";
}
