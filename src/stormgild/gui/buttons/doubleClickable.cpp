/*
 * Times clicks by counting ticks; with mWindow at 10, the eleventh tick after a click disarms it.
 */
#include "stormgild/gui/buttons/doubleClickable.h"

namespace Thaumarchs
{
void DoubleClickable::click()
{
   if (mArmed)
      onDoubleClick();
   mArmed = true;
   mTicksSinceClick = 0;
}

void DoubleClickable::tick()
{
   if (++mTicksSinceClick > mWindow)
      mArmed = false;
}
} // namespace Thaumarchs
