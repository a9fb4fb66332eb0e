/*
 * Ties each shape or part instance to a pooled record of the detail chosen for it, so that later
 * draws can repeat the choice. begin moves to a new tag, selecting stamps that tag on the
 * instance's record, and end moves records with another tag from mInUse to mFree. Instance and
 * record point at each other, and a record is used only while it still points back; the
 * destructors and end cut the link.
 */
#include "sceneGraph/detailManager.h"

#include "console/console.h"

namespace
{
DetailManager* gDetailManager = nullptr;
} // namespace

// An instance that goes away leaves its record to be recycled at the next end.
DetailInstance::~DetailInstance()
{
   // The record stays in mInUse; tag 0 matches no frame started by begin, so end frees it. The
   // owner check leaves alone a record that now belongs to another instance.
   if (mDetailRecord && mDetailRecord->owner() == this)
   {
      mDetailRecord->shapeInstance = nullptr;
      mDetailRecord->partInstance = nullptr;
      mDetailRecord->tag = 0;
   }
}

void DetailManager::init()
{
   if (!gDetailManager)
      gDetailManager = new DetailManager;
}

void DetailManager::shutdown()
{
   delete gDetailManager;
   gDetailManager = nullptr;
}

DetailManager* DetailManager::get()
{
   return gDetailManager;
}

DetailManager::~DetailManager()
{
   // Instances may outlive the manager, so their pointers are cleared before the records go;
   // otherwise ~DetailInstance would read freed memory.
   for (DetailRecord* record : mInUse)
   {
      if (DetailInstance* owner = record->owner(); owner && owner->mDetailRecord == record)
         owner->mDetailRecord = nullptr;
      delete record;
   }
   for (DetailRecord* record : mFree)
      delete record;
}

void DetailManager::begin()
{
   ++mTag;
   // Tag 0 marks records whose instance went away.
   if (mTag == 0)
      mTag = 1;
   mInFrame = true;
   mPolyCount = 0;
   const F32 autoDetail = Con::getFloatVariable("$pref::TS::autoDetail", 1.0f);
   // Linear between the two limits: autoDetail 0.5 gives 18000 * 0.5 + 2000 = 11000. The
   // preference is not clamped here.
   mPolyLimit = S32(F32(MaxPolyLimit - MinPolyLimit) * autoDetail + F32(MinPolyLimit));
}

DetailRecord* DetailManager::recordFor(DetailInstance* instance)
{
   DetailRecord* own = instance->mDetailRecord;
   if (own && own->owner() == instance)
   {
      // Must happen before record() overwrites currentDetail with the new choice.
      own->previousDetail = own->currentDetail;
      return own;
   }
   DetailRecord* fresh;
   if (!mFree.empty())
   {
      fresh = mFree.last();
      mFree.pop_back();
   }
   else
      fresh = new DetailRecord;
   mInUse.push_back(fresh);
   instance->mDetailRecord = fresh;
   fresh->previousDetail = -2;
   return fresh;
}

void DetailManager::record(DetailInstance* instance, bool part, S32 detail, F32 intraDetail,
                           F32 size)
{
   DetailRecord* rec = recordFor(instance);
   rec->tag = mTag;
   rec->shapeInstance = part ? nullptr : instance;
   rec->partInstance = part ? instance : nullptr;
   rec->size = -size;
   rec->currentDetail = detail;
   rec->intraDetail = intraDetail;
   mPolyCount += instance->getDetailPolyCount(detail);
}

void DetailManager::selectDetail(DetailInstance* instance, F32 size, F32 scale)
{
   const F32 s = size * scale;
   const S32 detail = instance->selectCurrentDetail(s);
   // A negative choice leaves the tag as it was, so an instance not recorded otherwise in this
   // frame loses its record at end.
   if (detail < 0)
      return;
   record(instance, false, detail, instance->getCurrentIntraDetail(), s);
}

void DetailManager::selectPartDetail(DetailInstance* instance, F32 size, F32 scale)
{
   const S32 detail = instance->getCurrentDetail();
   if (detail < 0)
      return;
   record(instance, true, detail, instance->getCurrentIntraDetail(), size * scale);
}

bool DetailManager::restoreDetail(DetailInstance* instance)
{
   DetailRecord* rec = instance->mDetailRecord;
   if (!rec || rec->shapeInstance != instance)
      return false;
   instance->setCurrentDetail(rec->currentDetail, rec->intraDetail);
   return true;
}

bool DetailManager::restorePartDetail(DetailInstance* instance)
{
   DetailRecord* rec = instance->mDetailRecord;
   if (!rec || rec->partInstance != instance)
      return false;
   instance->setCurrentDetail(rec->currentDetail, rec->intraDetail);
   return true;
}

void DetailManager::end()
{
   mInFrame = false;
   // Backwards, because erasing entry i only disturbs entries already checked.
   for (S32 i = S32(mInUse.size()) - 1; i >= 0; --i)
   {
      DetailRecord* rec = mInUse[U32(i)];
      if (rec->tag == mTag)
         continue;
      // No instance keeps a pointer to a free record.
      if (DetailInstance* owner = rec->owner(); owner && owner->mDetailRecord == rec)
         owner->mDetailRecord = nullptr;
      rec->shapeInstance = nullptr;
      rec->partInstance = nullptr;
      mInUse.erase(U32(i));
      mFree.push_back(rec);
   }
}
