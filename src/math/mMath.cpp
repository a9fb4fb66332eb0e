#include "math/mMath.h"

#include "console/console.h"
#include "math/mMathInternal.h"
#include "platform/platformProcessor.h"

void Math::init(U32 properties)
{
   const U32 detected = Platform::getProcessorInfo().properties;
   install(properties != 0 ? (properties & detected) : detected);
}

void Math::install(U32 mask)
{
   // This platform has one portable set of routines: every extension level
   // installs it, so the messages follow the processor while the routines
   // give the plain results everywhere.
   Con::printf("Math Init:");
   Con::printf("   Installing Standard C extensions");
#define MATH_INSTALL_ENTRY(name) name = MathC::name;
   MATH_ROUTINE_TABLE(MATH_INSTALL_ENTRY)
#undef MATH_INSTALL_ENTRY
   Con::printf("   Installing Assembly extensions");
   if (mask & CPU_PROP_FPU)
      Con::printf("   Installing FPU extensions");
   if (mask & CPU_PROP_MMX)
   {
      Con::printf("   Installing MMX extensions");
      if (mask & CPU_PROP_3DNOW)
         Con::printf("   Installing 3DNow extensions");
   }
   if (mask & CPU_PROP_SSE)
      Con::printf("   Installing SSE extensions");
   Con::printf(" ");
}
