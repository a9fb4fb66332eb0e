// DetailManager: the one per-frame registry of shapes' detail choices. A
// shape's detail level is chosen when the traversal prepares it and must be
// the same whenever it is drawn later in the frame (the shape, its mounted
// images, its shadow): preparation asks selectDetail to choose and record it,
// drawing asks restoreDetail to put it back on the instance. renderScene
// brackets each traversal with begin and end; end recycles the records of
// instances not prepared in the frame. The manager also totals the polygons
// of the chosen details against a limit ($pref::TS::autoDetail scales it);
// nothing lowers detail when the total exceeds it.
//
// Shape instances and part instances take part through DetailInstance.
// The start-up creates the one manager (init) and the shutdown deletes it.
#pragma once

#include "core/vector.h"
#include "platform/types.h"

struct DetailRecord;

// What the detail manager needs of a shape instance or a part instance.
class DetailInstance
{
public:
   virtual ~DetailInstance();
   // Chooses the detail level for a size on screen; negative when too
   // small to draw.
   virtual S32 selectCurrentDetail(F32 size) = 0;
   virtual S32 getCurrentDetail() const = 0;
   virtual F32 getCurrentIntraDetail() const = 0;
   virtual void setCurrentDetail(S32 detail, F32 intraDetail) = 0;
   // The polygon count of a detail level of the instance's shape.
   virtual S32 getDetailPolyCount(S32 detail) const = 0;

   // The instance's record; it is the instance's only while the record
   // points back at it.
   DetailRecord* mDetailRecord = nullptr;
};

struct DetailRecord
{
   U32 tag = 0;                             // frame of the last selection
   DetailInstance* shapeInstance = nullptr; // a shape's record, or
   DetailInstance* partInstance = nullptr;  // a part's record
   S32 currentDetail = 0;
   F32 intraDetail = 0.0f;
   S32 previousDetail = -2; // -2 for a fresh record
   F32 size = 0.0f;         // minus the selection size

   DetailInstance* owner() const { return shapeInstance ? shapeInstance : partInstance; }
};

class DetailManager
{
public:
   static constexpr S32 MinPolyLimit = 2000;
   static constexpr S32 MaxPolyLimit = 20000;

   DetailManager() = default;
   ~DetailManager();
   DetailManager(const DetailManager&) = delete;
   DetailManager& operator=(const DetailManager&) = delete;

   static void init();
   static void shutdown();
   static DetailManager* get();

   void begin();
   void selectDetail(DetailInstance* instance, F32 size, F32 scale);
   // A part instance keeps the detail it has; it is recorded as it is.
   void selectPartDetail(DetailInstance* instance, F32 size, F32 scale);
   bool restoreDetail(DetailInstance* instance);
   bool restorePartDetail(DetailInstance* instance);
   void end();

   U32 getTag() const { return mTag; }
   bool isInFrame() const { return mInFrame; }
   S32 getPolyLimit() const { return mPolyLimit; }
   S32 getPolyCount() const { return mPolyCount; }
   U32 getRecordsInUse() const { return mInUse.size(); }
   U32 getFreeRecords() const { return mFree.size(); }

private:
   // The instance's own record (reused) or a free or new one.
   DetailRecord* recordFor(DetailInstance* instance);
   void record(DetailInstance* instance, bool part, S32 detail, F32 intraDetail, F32 size);

   U32 mTag = 0;
   S32 mPolyLimit = MaxPolyLimit;
   bool mInFrame = false;
   S32 mPolyCount = 0;
   Vector<DetailRecord*> mInUse;
   Vector<DetailRecord*> mFree;
};
