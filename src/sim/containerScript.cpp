// The container's script functions. All of them work on the server
// container; vectors are read as "%g %g %g" (missing components 0).
#include "collision/earlyOutPolyList.h"
#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "platform/platformString.h"
#include "sim/sceneObject.h"

namespace
{
Point3F scanVector(const char* text)
{
   Point3F p;
   // Components are read in x, y, z order, separated by spaces as script vectors are.
   strScan(text, "%g %g %g", &p.x, &p.y, &p.z);
   return p;
}

// Suspends an object's collision while it lives (the ignored object of a cast).
class CollisionSuspension
{
public:
   // A null object is allowed and makes both ends do nothing, so containerRayCast can pass its
   // optional argument without a branch.
   explicit CollisionSuspension(SceneObject* object) : mObject(object)
   {
      if (mObject)
         mObject->suspendCollision();
   }
   ~CollisionSuspension()
   {
      if (mObject)
         mObject->resumeCollision();
   }
   // Copying is off because each copy would resume the object when it dies, giving two resumes for
   // one suspend.
   CollisionSuspension(const CollisionSuspension&) = delete;
   CollisionSuspension& operator=(const CollisionSuspension&) = delete;

private:
   SceneObject* mObject;
};

// The early-out list whose clip set is the box's six faces, outward, in
// the order -x, +y, +x, -y, -z, +z.
void clipToBox(EarlyOutPolyList& list, const Box3F& box)
{
   const Point3F& lo = box.minExtents;
   const Point3F& hi = box.maxExtents;
   // A point is outside a face where normal · point + offset is positive. With lo.x = 2, x = 1
   // gives -1 + 2 = 1, outside, and x = 3 gives -1, inside. Low faces therefore take +lo and high
   // faces -hi.
   list.mPlaneList.push_back(PlaneF(-1.0f, 0.0f, 0.0f, lo.x));
   list.mPlaneList.push_back(PlaneF(0.0f, 1.0f, 0.0f, -hi.y));
   list.mPlaneList.push_back(PlaneF(1.0f, 0.0f, 0.0f, -hi.x));
   list.mPlaneList.push_back(PlaneF(0.0f, -1.0f, 0.0f, lo.y));
   list.mPlaneList.push_back(PlaneF(0.0f, 0.0f, -1.0f, lo.z));
   list.mPlaneList.push_back(PlaneF(0.0f, 0.0f, 1.0f, -hi.z));
}
} // namespace

ConsoleFunction(containerRayCast, const char*, 4, 5,
                "(start, end, mask, [ignoredObject]) \"id x y z nx ny nz\" of the nearest hit, "
                "or \"0\"")
{
   const Point3F start = scanVector(argv[1]);
   const Point3F end = scanVector(argv[2]);
   const U32 mask = U32(strToInt(argv[3]));
   // An id that finds nothing, or an object that is not a SceneObject, ends as null here, and the
   // cast then ignores nothing.
   SceneObject* ignored =
       argc > 4 ? dynamic_cast<SceneObject*>(Sim::findObject(U32(strToInt(argv[4])))) : nullptr;
   RayInfo hit;
   bool found;
   {
      // The inner block ends the suspension right after the cast, before the result is formatted.
      CollisionSuspension suspended(ignored);
      found = gServerContainer.castRay(start, end, mask, &hit);
   }
   if (!found)
      return "0";
   char* buffer = Con::getReturnBuffer(256);
   strFormat(buffer, 256, "%d %g %g %g %g %g %g", S32(hit.object->getId()), double(hit.point.x),
             double(hit.point.y), double(hit.point.z), double(hit.normal.x), double(hit.normal.y),
             double(hit.normal.z));
   return buffer;
}

ConsoleFunction(containerBoxEmpty, bool, 4, 6,
                "(mask, center, xRadius, [yRadius], [zRadius]) true when no object of the mask "
                "has a polygon inside the box")
{
   const U32 mask = U32(strToInt(argv[1]));
   const Point3F centre = scanVector(argv[2]);
   const F32 xRadius = strToFloat(argv[3]);
   const F32 yRadius = argc > 4 ? strToFloat(argv[4]) : xRadius;
   // Both optional radii fall back to xRadius, so radii 2 and 5 give a reach of (2, 5, 2).
   const F32 zRadius = argc > 5 ? strToFloat(argv[5]) : xRadius;
   const Point3F reach(xRadius, yRadius, zRadius);
   const Box3F box(centre - reach, centre + reach);
   EarlyOutPolyList list;
   // The planes must be in the list before the container fills it, since they cut the polygons
   // down to the box.
   clipToBox(list, box);
   gServerContainer.buildPolyList(box, mask, &list);
   return list.isEmpty();
}

// The search lives in the server container between script calls: this starts it,
// containerSearchNext steps it, and the distance functions read the same shared state.
ConsoleFunction(initContainerRadiusSearch, void, 4, 4, "(center, radius, mask)")
{
   gServerContainer.initRadiusSearch(scanVector(argv[1]), strToFloat(argv[2]),
                                     U32(strToInt(argv[3])));
}

ConsoleFunction(containerSearchNext, S32, 1, 1, "() the next object found, 0 at the end")
{
   return S32(gServerContainer.searchNext());
}

ConsoleFunction(containerSearchCurrDist, F32, 1, 1, "()")
{
   return gServerContainer.searchCurrDist();
}

ConsoleFunction(containerSearchCurrRadiusDist, F32, 1, 1, "()")
{
   return gServerContainer.searchCurrRadiusDist();
}
