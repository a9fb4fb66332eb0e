// gfx/texture: the device's textures. GFXTextureManager (here) makes each one
// (from a file, a bitmap, a DDS file (ddsFile.h), raw pixels or nothing) as a
// GFXTextureObject that callers hold through counted GFXTexHandle values
// (gfxTextureHandle.h); a GFXTextureProfile says how a group of textures is
// made. CubemapData (cubemapData.h) asks the device for a cube map
// (gfxCubemap.h) from six face textures. The device owns the manager, the last
// handle dropped frees a texture, a cube map has one owner. Main thread only.
// Start with GFXTexHandle, then the manager below.
//
// GFXTextureManager: makes every texture of its device, from a file, a
// bitmap, a DDS file, raw pixels, a volume or nothing. It keeps all live
// textures in a list (creation order) and those made from files in a hash by
// name, so that a file asked for twice gives the same texture; applies the
// texture-quality preferences (bitmaps halved on cards with little video
// memory); releases and remakes the hardware copies around a device reset and
// tells registered listeners; and counts textures per profile.
//
// The portable part is here; a back end derives its manager and implements
// the protected hardware operations. Made by the device's init, deleted by
// the device. Main thread only.
//
// Preferences (registered by init): $pref::TextureManager::scaleThreshold
// (67108864: video memory above which automatic quality is high),
// ::qualityMode (0 automatic, 1 forced low, 2 forced high) and
// ::reductionLevel (1: halvings in low quality).
#pragma once

#include "core/vector.h"
#include "gfx/texture/gfxTextureObject.h"

#include <functional>

class DDSFile;
class GBitmap;
class GFXDevice;
class GFXTextureProfile;
class Stream;

class GFXTextureManager
{
public:
   enum State : U32
   {
      Alive = 0,
      Zombie = 1, // hardware copies released (between zombify and resurrect)
      Dead = 2,   // after killAll: deletions no longer touch the books
   };
   enum Event : U32
   {
      EventZombify = 0,
      EventResurrect = 1,
   };
   typedef void (*EventCallback)(U32 eventCode, void* userData);

   static constexpr U32 HashBuckets = 1023;

   explicit GFXTextureManager(GFXDevice* device);
   GFXTextureManager(const GFXTextureManager&) = delete;
   GFXTextureManager& operator=(const GFXTextureManager&) = delete;
   // Kills the textures still alive; frees the hash and the callbacks.
   virtual ~GFXTextureManager();

   // Registers the preference variables (engine start-up, after the console).
   static void init();

   // --- making textures (each returns null after a console error) -----------------
   // The same file and profile give the same texture (the bitmap is looked
   // up with the extensions of GBitmap::findBitmapFile; ".dds" paths go
   // through the DDS reader).
   GFXTextureObject* createFromFile(const char* path, GFXTextureProfile* profile);
   // deleteBitmap: the manager deletes the bitmap when done with it.
   GFXTextureObject* createFromBitmap(GBitmap* bitmap, GFXTextureProfile* profile,
                                      bool deleteBitmap);
   GFXTextureObject* createFromDDS(DDSFile* dds, GFXTextureProfile* profile, bool deleteDDS);
   // Low quality enlarges blank textures (validateTextureQuality).
   GFXTextureObject* createBlank(U32 width, U32 height, GFXFormat format,
                                 GFXTextureProfile* profile, U32 numMipLevels = 1);
   // data holds width x height x depth pixels.
   GFXTextureObject* createVolume(U32 width, U32 height, U32 depth, GFXFormat format,
                                  const U8* data, GFXTextureProfile* profile);
   // pixels holds width x bytes per pixel x height bytes.
   GFXTextureObject* createFromRaw(U32 width, U32 height, const U8* pixels, GFXFormat format,
                                   GFXTextureProfile* profile);

   // --- books ------------------------------------------------------------------------
   GFXTextureObject* findTexture(StringTableEntry name) const;
   GFXTextureObject* getFirstTexture() const { return mListHead; }
   U32 getTextureCount() const;
   State getState() const { return mState; }

   // Uploads the file's current picture into the texture of that name.
   void reloadTexture(const char* path);
   // Every texture whose resource file changed since it was read is reloaded
   // (the script function "reloadTextures").
   static void reloadChangedTextures();

   // --- device reset -----------------------------------------------------------------
   void zombify();
   void resurrect();
   void killAll();

   // A listener told of zombify (event 0) and resurrect (event 1). The same
   // pair again gives -1; handles are never reused.
   S32 registerTexCallback(EventCallback callback, void* userData);
   void unregisterTexCallback(S32 handle);

   // --- quality ----------------------------------------------------------------------
   bool isHighQuality() const { return mHighQuality; }
   // The halvings a texture of the profile gets: 0 in high quality or for
   // KeepSize profiles, else $pref::TextureManager::reductionLevel.
   U32 getReductionLevel(const GFXTextureProfile* profile);
   // Blank textures grow by the reduction level (they are not reduced).
   void validateTextureQuality(const GFXTextureProfile* profile, U32& width, U32& height);

   // Called by a texture's kill: takes it off the books and releases its
   // hardware copy.
   void deleteTexture(GFXTextureObject* texture);

   GFXDevice* getDevice() const { return mDevice; }

protected:
   // --- the back end -----------------------------------------------------------------
   // A texture without contents: its texture size (possibly padded), depth,
   // mip levels and format set.
   virtual GFXTextureObject* createTexture(U32 width, U32 height, U32 depth, GFXFormat format,
                                          GFXTextureProfile* profile, U32 numMipLevels,
                                          bool forceMips) = 0;
   virtual bool loadBitmap(GFXTextureObject* texture, GBitmap* bitmap) = 0;
   virtual bool loadDDS(GFXTextureObject* texture, DDSFile* dds) = 0;
   // Whether the levels of a DDS file of this header can go to the texture
   // straight from its stream (streamDDS), with no copy of the whole file in
   // memory first: fresh memory the size of the picture, which the system
   // clears page by page, costs more than the reading. None in the base.
   virtual bool canStreamDDS(const DDSFile&) const { return false; }
   // Reads the levels the texture has from the stream (just after the
   // header) into it; false when the data cannot be read or sent.
   virtual bool streamDDS(GFXTextureObject*, const DDSFile&, Stream&) { return false; }
   virtual bool loadVolume(GFXTextureObject* texture, const U8* data) = 0;
   // After a reset: makes a released hardware copy again and refills it
   // (refillTexture serves for that).
   virtual bool refreshTextureImpl(GFXTextureObject* texture) = 0;
   // Releases the hardware copy (with zombify, only what a reset loses).
   virtual bool freeTextureImpl(GFXTextureObject* texture, bool zombify) = 0;
   // Bytes of video memory; 0 when unknown.
   virtual U64 getTotalVideoMemory() = 0;

   // Textures straight from DDS data: the file's size as texture size, no
   // name, bitmap size 0 x 0.
   virtual GFXTextureObject* loadDDSFile(const char* path, GFXTextureProfile* profile);
   virtual GFXTextureObject* loadDDSMemory(const U8* bytes, U32 size, GFXTextureProfile* profile);

   // Uploads a texture's contents again: its kept bitmap or DDS file, else
   // the file it was made from (reduced as at creation). Textures of neither
   // kind (render targets, blank ones) keep undefined contents: true.
   bool refillTexture(GFXTextureObject* texture);

   GFXDevice* mDevice;

private:
   friend class GFXTexHandle;

   bool freeTexture(GFXTextureObject* texture, bool zombify);
   bool refreshTexture(GFXTextureObject* texture);
   void linkTexture(GFXTextureObject* texture);
   void insertIntoHash(GFXTextureObject* texture);
   void unlinkFromHash(GFXTextureObject* texture);
   // Uploads the current picture of the texture's file (same size and format
   // only, reduced as at creation).
   bool uploadFromFile(GFXTextureObject* texture, bool computeCrc);
   static bool sourceChanged(const char* name);
   void decideQuality();
   U32 mipLevelsFor(const GFXTextureProfile* profile, U32 width, U32 height, U32 requested) const;
   // The bitmap a texture of the profile is made from: the source, or a new
   // bitmap holding mip level r of it in low quality (reduced set).
   GBitmap* reduceForQuality(GBitmap* bitmap, GFXTextureProfile* profile, bool& reduced);
   GFXTextureObject* createFromDDSPath(const char* path, GFXTextureProfile* profile);
   // loadDDSMemory's work on any stream ("Unable to load .dds from memory"
   // when the data is bad).
   GFXTextureObject* loadDDSStream(Stream& stream, GFXTextureProfile* profile);
   // A texture for the DDS header, filled by fill; null with createFromDDS's
   // errors when it cannot be made or filled.
   GFXTextureObject* createForDDS(const DDSFile& header, GFXTextureProfile* profile,
                                  const std::function<bool(GFXTextureObject*)>& fill);
   void notifyCallbacks(Event event);

   struct CallbackEntry
   {
      EventCallback callback;
      void* userData;
      S32 handle;
   };
   S32 mNextCallbackHandle = 0;
   Vector<CallbackEntry> mCallbacks;
   bool mHighQuality = false;
   bool mQualityReported = false;
   GFXTextureObject* mListHead = nullptr;
   GFXTextureObject* mListTail = nullptr;
   GFXTextureObject* mHashTable[HashBuckets] = {};
   State mState = Alive;
};
