// ButtonCallback: the compiled callback of the kit's callback controls, an
// owner object and one of its member operations, called only while both
// are set. The owner is held by a safe pointer: a deleted owner is never
// called. Member operations are called through the owner's virtual table.
#pragma once

#include "console/simObjects/simObject.h"

#include <functional>

namespace Thaumarchs
{
template <class... Args> class OwnerCallback
{
public:
   template <class Owner> void bind(Owner* owner, void (Owner::*operation)(Args...))
   {
      mOwner = owner;
      mCall = nullptr;
      if (operation)
         mCall = [operation](SimObject* object, Args... args)
         { (static_cast<Owner*>(object)->*operation)(args...); };
   }
   // Binds a one-argument operation with its argument fixed to `value`.
   template <class Owner, class Arg, class Value>
   void bindWithValue(Owner* owner, void (Owner::*operation)(Arg), Value value)
   {
      mOwner = owner;
      mCall = nullptr;
      if (operation)
         mCall = [operation, value](SimObject* object, Args... args)
         { (static_cast<Owner*>(object)->*operation)(value, args...); };
   }
   void clear()
   {
      mOwner = nullptr;
      mCall = nullptr;
   }
   bool isSet() const { return mOwner && mCall; }
   // False when the owner or the operation is missing.
   bool call(Args... args) const
   {
      if (!isSet())
         return false;
      mCall(mOwner, args...);
      return true;
   }

private:
   SimObjectPtr<SimObject> mOwner;
   std::function<void(SimObject*, Args...)> mCall;
};

// The no-argument callback every callback button carries.
struct ButtonCallback
{
   OwnerCallback<> mCallback;
};
} // namespace Thaumarchs
