/*
 * Redirects nothing: both calls just leave the redirecting flag false.
 */
#include "lighting/sgDRLSystem.h"

void sgDRLSystem::beginRender(const RectI&, const Point2I&)
{
   mRedirecting = false;
}

void sgDRLSystem::endRender()
{
   mRedirecting = false;
}
