// Field range validators: after a script writes a validated field, the
// object's field setter hands the validator the field's storage; an
// out-of-range value is reported as a warning and clamped.
#pragma once

#include "platform/types.h"

class SimObject;

class TypeValidator
{
public:
   // Index of the validated field in its class's field list; set when the
   // field is registered (ConsoleObject::addFieldWithValidator).
   S32 fieldIndex = -1;

   virtual ~TypeValidator() = default;
   virtual void validateType(SimObject* object, void* typePtr) = 0;

protected:
   // Prints "%s - %s(%d) - invalid value for %s: %s" (class, name or
   // "unnamed", id, field, message) as a warning.
   void consoleError(SimObject* object, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
};

// Keeps an F32 field within [min, max].
class FRangeValidator : public TypeValidator
{
public:
   FRangeValidator(F32 minValue, F32 maxValue) : mMin(minValue), mMax(maxValue) {}
   void validateType(SimObject* object, void* typePtr) override;

private:
   F32 mMin, mMax;
};

// Divides an S32 field by a scale factor, then keeps it within [min, max].
class IRangeValidatorScaled : public TypeValidator
{
public:
   IRangeValidatorScaled(S32 scale, S32 minValue, S32 maxValue)
      : mMin(minValue), mMax(maxValue), mScale(scale)
   {
   }
   void validateType(SimObject* object, void* typePtr) override;

private:
   S32 mMin, mMax, mScale;
};
