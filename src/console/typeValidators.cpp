// Range validators of registered fields.
#include "console/typeValidators.h"

#include "console/simObjects/simObject.h"

#include <cstdarg>
#include <cstdio>

void TypeValidator::consoleError(SimObject* object, const char* format, ...)
{
   // Longer messages are cut to 1023 characters.
   char message[1024];
   va_list args;
   va_start(args, format);
   std::vsnprintf(message, sizeof(message), format, args);
   va_end(args);

   AbstractClassRep* rep = object->getClassRep();
   const char* fieldName = "";
   // An index outside the class's field list leaves the name empty instead of reading past the
   // list.
   if (rep && fieldIndex >= 0 && U32(fieldIndex) < rep->mFieldList.size())
      fieldName = rep->mFieldList[U32(fieldIndex)].pFieldname;
   Con::warnf("%s - %s(%d) - invalid value for %s: %s", object->getClassName(),
              object->getName() ? object->getName() : "unnamed", S32(object->getId()), fieldName,
              message);
}

void FRangeValidator::validateType(SimObject* object, void* typePtr)
{
   // The field is corrected in place. A NaN fails both comparisons and ends up as mMax.
   F32& value = *static_cast<F32*>(typePtr);
   if (value >= mMin && value <= mMax)
      return;
   consoleError(object, "Must be between %g and %g", double(mMin), double(mMax));
   value = value < mMin ? mMin : mMax;
}

// A scale of 0 would divide by zero: such a validator only clamps.
void IRangeValidatorScaled::validateType(SimObject* object, void* typePtr)
{
   // The field keeps the quotient, not the value given: with a scale of 32, 100 is stored as 3,
   // the fraction cut off. The limits apply to that quotient, so they are in scaled units.
   S32& value = *static_cast<S32*>(typePtr);
   if (mScale != 0)
      value = S32(S64(value) / mScale); // S64: -2^31 / -1 must not trap
   if (value >= mMin && value <= mMax)
      return;
   consoleError(object, "Scaled value must be between %d and %d", mMin, mMax);
   value = value < mMin ? mMin : mMax;
}
