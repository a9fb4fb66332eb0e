// The chunk terrain's loading: request queues, the twelve slots shared with
// the loader thread, the per-frame service and the precache.
//
// Hand-off. The request lists belong to the main thread. serviceLoader
// moves the most wanted requests into slots 0-2 and 6-8; the loader step
// takes one out, loads it without holding the lock, and parks the request
// with its result in slots 3-5 or 9-11; the next service installs it. A
// stop waits for the thread: a step caught with no free result slot frees
// its result ("had to eat") rather than keep the stop waiting.
#include "atlas/old/atlasResource.h"

#include "atlas/old/atlasChunkCollision.h" // the tracer the destructor deletes
#include "atlas/old/atlasNodePool.h"
#include "atlas/old/atlasResourceInfo.h"
#include "atlas/old/atlasTQTFile.h"
#include "console/console.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/texture/ddsFile.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformAssert.h"
#include "platform/platformThread.h"
#include "platform/platformTimer.h"

#include <algorithm>

namespace
{
// Slots of a data type: where its requests wait and where its results land.
constexpr U32 RequestSlot[2] = {0, 6};
constexpr U32 ResultSlot[2] = {3, 9};

bool synchronousLoad()
{
   return Con::getBoolVariable("$AtlasInstance::synchronousLoad");
}

// Descending priority; priorities closer than 1 compare equal.
bool comparePriority(const AtlasChunkRequest* a, const AtlasChunkRequest* b)
{
   return S32(b->mPriority - a->mPriority) < 0;
}

bool parentLacks(const AtlasResourceEntry* entry, U32 type)
{
   return entry->mParent && !entry->mParent->isResident(type);
}
} // namespace

AtlasResource::AtlasResource() : mRequestPool(std::make_unique<AtlasNodePool<AtlasChunkRequest>>())
{
}

AtlasResource::~AtlasResource()
{
   stopLoader();
   for (AtlasChunkRequest*& request : mSlots)
      if (request)
         releaseRequest(std::exchange(request, nullptr));
   for (auto* list : {&mGeometryList, &mTextureList})
   {
      for (AtlasChunkRequest* request : *list)
         releaseRequest(request);
      list->clear();
   }
   if (mChunkStream && ResourceManager)
      ResourceManager->closeStream(mChunkStream);
}

U32 AtlasResource::getRequestsInUse() const
{
   return mRequestPool->getInUse();
}

bool AtlasResource::isPending(const AtlasResourceEntry* entry, U32 type)
{
   const auto& list = type == AtlasChunkGeometry ? mGeometryList : mTextureList;
   bool pending = std::any_of(list.begin(), list.end(),
                              [&](const AtlasChunkRequest* r) { return r->mEntry == entry; });
   lockSlots();
   for (U32 n = 0; n < 3; ++n)
      for (U32 slot : {RequestSlot[type] + n, ResultSlot[type] + n})
         pending |= mSlots[slot] && mSlots[slot]->mEntry == entry;
   unlockSlots();
   return pending;
}

void AtlasResource::releaseRequest(AtlasChunkRequest* request)
{
   delete request->mGeometry;
   delete request->mImage;
   mRequestPool->release(request);
}

void AtlasResource::lockSlots()
{
   if (mMutex)
      Mutex::lock(mMutex);
}

void AtlasResource::unlockSlots()
{
   if (mMutex)
      Mutex::unlock(mMutex);
}

// --- life -------------------------------------------------------------------------------------

bool AtlasResource::initialize(const char* chunkPath, const char* tqtPath)
{
   // The loader step reads both streams: none may change under it.
   const bool wasRunning = mRunning.load();
   stopLoader();
   bool ok = true;
   if (tqtPath && *tqtPath)
   {
      mTileFile = std::make_unique<AtlasTQTFile>(tqtPath);
      if (!mTileFile->isValid())
      {
         Con::errorf("Atlas::load - error opening '%s' for read!", tqtPath);
         mTileFile.reset();
         ok = false;
      }
   }
   if (mChunkStream && ResourceManager)
      ResourceManager->closeStream(mChunkStream);
   mChunkStream = ResourceManager ? ResourceManager->openStreamByPath(chunkPath) : nullptr;
   if (!mChunkStream)
   {
      Con::errorf("Atlas::load - error opening '%s' for read!", chunkPath);
      ok = false;
   }
   mInitialized = mChunkStream != nullptr;
   if (wasRunning && mInitialized)
      startLoader();
   return ok;
}

void AtlasResource::addInstance()
{
   if (mInitialized && mInstanceCount == 0)
      startLoader();
   ++mInstanceCount;
}

void AtlasResource::removeInstance()
{
   if (mInstanceCount == 0)
      return;
   if (--mInstanceCount == 0)
   {
      stopLoader();
      purge();
   }
}

void AtlasResource::purge()
{
   Con::printf("AtlasResource::purge - purging!");
   for (U32 i = 0; i < mEntriesUsed; ++i)
      mEntries[i].unloadAll();
}

bool AtlasResource::startLoader()
{
   AssertFatal(mInitialized, "AtlasResource::startLoader - not initialized!");
   if (mRunning.load())
      return true;
   // Requests still parked in the slots are dropped; the LOD selection asks
   // for them again.
   for (AtlasChunkRequest*& request : mSlots)
      if (request)
         releaseRequest(std::exchange(request, nullptr));
   mRunning.store(true);
   mMutex = Mutex::create();
   mThread = new Thread(&AtlasResource::loaderThread, this, true);
   return mThread != nullptr;
}

void AtlasResource::stopLoader()
{
   if (!mThread || !mRunning.load())
      return;
   mRunning.store(false);
   delete mThread; // waits for the step in progress
   mThread = nullptr;
   Mutex::destroy(mMutex);
   mMutex = nullptr;
   serviceLoader(mLastServicedFrame);
}

S32 AtlasResource::loaderThread(void* data)
{
   auto* resource = static_cast<AtlasResource*>(data);
   U32 iterations = 0;
   while (resource->mRunning.load())
   {
      const bool geometry = resource->processThreadGeomRequests();
      const bool texture = resource->processThreadTexRequests();
      Platform::sleep(geometry || texture ? 1 : 10);
      ++iterations;
   }
   resource->mLastIterations.store(iterations);
   Con::printf("AtlasResource::loaderThread - %d iterations before death.", S32(iterations));
   return 0;
}

// --- requests (main thread) -------------------------------------------------------------------

void AtlasResource::queueRequest(std::vector<AtlasChunkRequest*>& list, U32 type,
                                 AtlasResourceEntry* entry, const void* instance, F32 priority,
                                 S32 reason)
{
   for (AtlasChunkRequest* request : list)
      if (request->mEntry == entry)
      {
         entry->setRequester(type, instance, priority, U32(reason));
         request->mPriority = entry->getMaxPriority(type);
         return;
      }
   // The first wish is recorded too, so that a later, lower one from
   // another requester cannot lower the request below it.
   entry->setRequester(type, instance, priority, U32(reason));
   list.push_back(mRequestPool->allocate({reason, priority, entry, nullptr, nullptr}));
}

void AtlasResource::requestGeometry(AtlasResourceEntry* entry, const void* instance, F32 priority,
                                    S32 reason)
{
   if (instance && parentLacks(entry, AtlasChunkGeometry))
      return; // never before the parent
   queueRequest(mGeometryList, AtlasChunkGeometry, entry, instance, priority, reason);
}

void AtlasResource::requestTexture(AtlasResourceEntry* entry, const void* instance, F32 priority,
                                   S32 reason)
{
   if (parentLacks(entry, AtlasChunkTexture))
      return;
   queueRequest(mTextureList, AtlasChunkTexture, entry, instance, priority, reason);
}

void AtlasResource::preloadLeafGeometry(const void*)
{
   const S32 n = 1 << (mTreeDepth - 1);
   for (S32 y = 0; y < n; ++y)
      for (S32 x = 0; x < n; ++x)
         if (AtlasResourceEntry* leaf = getLeaf(x, y))
         {
            requestGeometry(leaf, nullptr, 1.0f, 3);
            leaf->addRef(AtlasChunkGeometry);
         }
   precache();
}

// --- the loader step (loader thread, or main thread with the thread stopped) ------------------

bool AtlasResource::processThreadGeomRequests()
{
   return processRequests(AtlasChunkGeometry);
}

bool AtlasResource::processThreadTexRequests()
{
   return processRequests(AtlasChunkTexture);
}

bool AtlasResource::processRequests(U32 type)
{
   AtlasChunkRequest* request = nullptr;
   lockSlots();
   for (U32 n = 0; n < 3 && !request; ++n)
   {
      AtlasChunkRequest*& slot = mSlots[RequestSlot[type] + n];
      if (slot && !slot->mEntry->isResident(type))
         request = std::exchange(slot, nullptr);
   }
   unlockSlots();
   if (!request)
      return false;

   const AtlasResourceEntry* entry = request->mEntry;
   if (type == AtlasChunkGeometry)
      request->mGeometry = mChunkStream ? readGeometry(*mChunkStream, entry) : nullptr;
   else if (mTileFile)
      request->mImage = mTileFile->loadDDS(entry->mLevel, entry->mX, entry->mY).release();

   while (mRunning.load() || synchronousLoad())
   {
      bool placed = false;
      lockSlots();
      for (U32 n = 0; n < 3 && !placed; ++n)
         if (!mSlots[ResultSlot[type] + n])
         {
            mSlots[ResultSlot[type] + n] = request;
            placed = true;
         }
      unlockSlots();
      if (placed)
         return true;
      Platform::sleep(1);
   }
   Con::warnf(type == AtlasChunkGeometry
                  ? "AtlasResource::processThreadGeomRequests - had to eat a geom!"
                  : "AtlasResource::processThreadGeomRequests - had to eat a tex!");
   delete request->mGeometry;
   delete request->mImage;
   request->mGeometry = nullptr;
   request->mImage = nullptr;
   return true;
}

// --- the per-frame service (main thread) ------------------------------------------------------

bool AtlasResource::serviceLoader(S32 frame)
{
   if (frame == mLastServicedFrame && !mForce)
      return false;
   mLastServicedFrame = frame;
   std::sort(mGeometryList.begin(), mGeometryList.end(), comparePriority);
   std::sort(mTextureList.begin(), mTextureList.end(), comparePriority);
   lockSlots();
   for (U32 n = 0; n < 3; ++n)
      installFinished(n);
   for (U32 n = 0; n < 3; ++n)
   {
      dispatch(mGeometryList, AtlasChunkGeometry, n);
      dispatch(mTextureList, AtlasChunkTexture, n);
   }
   unlockSlots();

   if (!synchronousLoad())
   {
      if (!mRunning.load() && mInitialized)
         startLoader();
      return false;
   }
   stopLoader();
   const bool geometry = processThreadGeomRequests();
   const bool texture = processThreadTexRequests();
   return geometry || texture;
}

namespace
{
// Draws one small triangle with a new texture, so that the driver has it
// ready before the terrain first draws with it.
void warmTexture(const GFXTexHandle& texture)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !texture)
      return;
   device->setTexture(0, texture.get());
   GFX::primBegin(GFXTriangleList, 3);
   GFX::primVertex2f(0.0f, 0.0f);
   GFX::primVertex2f(0.0f, 1.0f);
   GFX::primVertex2f(1.0f, 0.0f);
   GFX::primEnd();
   device->setTexture(0, nullptr);
}
} // namespace

// Installs the finished loads of result slots 3 + n and 9 + n.
void AtlasResource::installFinished(U32 n)
{
   if (AtlasChunkRequest* request = std::exchange(mSlots[ResultSlot[0] + n], nullptr))
   {
      AtlasResourceEntry* entry = request->mEntry;
      if (!mForce && parentLacks(entry, AtlasChunkGeometry))
         Con::printf("  - Force-discarding chunk (%d, %d) @ %d", entry->mX, entry->mY,
                     S32(entry->mLevel));
      else if (request->mGeometry)
         entry->installGeometry(std::exchange(request->mGeometry, nullptr));
      releaseRequest(request);
   }
   if (AtlasChunkRequest* request = std::exchange(mSlots[ResultSlot[1] + n], nullptr))
   {
      AtlasResourceEntry* entry = request->mEntry;
      if (parentLacks(entry, AtlasChunkTexture))
         Con::printf("  - Force-discarding tile (%d, %d) @ %d", entry->mX, entry->mY,
                     S32(entry->mLevel));
      else if (request->mImage)
      {
         // A tile that could not be read leaves the entry untextured.
         GFXTexHandle texture;
         texture.setFromDDS(std::exchange(request->mImage, nullptr),
                            &GFXDefaultStaticDiffuseProfile, true);
         entry->installTexture(texture);
         warmTexture(texture);
      }
      releaseRequest(request);
   }
}

// Fills request slot n of the type with the most wanted request whose entry
// still lacks the data; requests for resident entries are dropped.
void AtlasResource::dispatch(std::vector<AtlasChunkRequest*>& list, U32 type, U32 n)
{
   if (list.empty())
      return;
   AtlasChunkRequest* found = nullptr;
   while (!list.empty() && !found)
   {
      AtlasChunkRequest* request = list.back();
      list.pop_back();
      if (request->mEntry->isResident(type))
         releaseRequest(request);
      else
         found = request;
   }
   if (AtlasChunkRequest* waiting = std::exchange(mSlots[RequestSlot[type] + n], found))
      releaseRequest(waiting); // replaced: asked for again while still needed
}

void AtlasResource::precache()
{
   mForce = true;
   const bool wasSynchronous = synchronousLoad();
   Con::setBoolVariable("$AtlasInstance::synchronousLoad", true);
   stopLoader();
   U32 cycles = 0;
   bool more = true;
   while (more)
   {
      bool work = false;
      for (U32 i = 0; i < 2; ++i)
      {
         work |= processThreadGeomRequests();
         work |= processThreadTexRequests();
      }
      mLastServicedFrame = -1;
      more = serviceLoader(-2) || work;
      ++cycles;
   }
   mForce = false;
   Con::setBoolVariable("$AtlasInstance::synchronousLoad", wasSynchronous);
   Con::printf("AtlasInstance(%s) - Completed precache in %d cycles!", " - ", S32(cycles));
   if (!wasSynchronous && mInitialized)
      startLoader();
}
