// sgDRLSystem: the dynamic-range lighting of a 3D view. When enabled and
// usable it redirects the world's drawing to a surface of its own and
// composites that surface onto the screen afterwards.
//
// The lighting system that decides when it is enabled is not built yet:
// until then it is never enabled, and the world draws straight to the screen.
#pragma once

#include "math/mRect.h"

class sgDRLSystem
{
public:
   // Redirects drawing to the surface when enabled; otherwise nothing.
   void beginRender(const RectI& updateRect, const Point2I& extent);
   // Composites what beginRender redirected; otherwise nothing.
   void endRender();
   bool isRedirecting() const { return mRedirecting; }

private:
   bool mRedirecting = false;
};
