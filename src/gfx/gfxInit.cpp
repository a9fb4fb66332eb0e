// GFXInit: the display adapters of every registered back end, and devices
// made for them.
#include "console/console.h"
#include "gfx/gfxDevice.h"

namespace
{
struct Backend
{
   GFXAdapterType type;
   GFXInit::EnumerateFn enumerate;
   GFXInit::CreateFn create;
};

// Built on the first call, so a back end can register from another file's static initializer,
// whatever order those run in.
Vector<Backend>& backends()
{
   static Vector<Backend> list;
   return list;
}

Vector<GFXDisplayAdapter> gAdapters;
bool gAdaptersEnumerated = false;
} // namespace

void GFXInit::registerBackend(GFXAdapterType type, EnumerateFn enumerate, CreateFn create)
{
   for (Backend& backend : backends())
      if (backend.type == type)
      {
         // A type registered again replaces its entry in place, so each type has at most one.
         backend = {type, enumerate, create};
         return;
      }
   backends().push_back({type, enumerate, create});
}

void GFXInit::enumerateAdapters()
{
   if (gAdaptersEnumerated)
      return;
   // Set before the callbacks run, so an empty result also counts as done; a back end registered
   // later is asked only after clearAdapters.
   gAdaptersEnumerated = true;
   for (const Backend& backend : backends())
      if (backend.enumerate)
         backend.enumerate(gAdapters);
}

void GFXInit::getAdapters(Vector<GFXDisplayAdapter>& out)
{
   out = gAdapters;
}

void GFXInit::clearAdapters()
{
   gAdapters.clear();
   gAdaptersEnumerated = false;
}

GFXDevice* GFXInit::createDevice(const GFXDisplayAdapter& adapter)
{
   for (const Backend& backend : backends())
      if (backend.type == adapter.type && backend.create)
      {
         // A null from the back end is passed on without the message below, which reports a type
         // with no create function.
         GFXDevice* device = backend.create(adapter);
         if (device)
            device->enumerateVideoModes();
         return device;
      }
   Con::errorf("GFXInit::createDevice - no graphics device for adapter type %u.",
               U32(adapter.type));
   return nullptr;
}
