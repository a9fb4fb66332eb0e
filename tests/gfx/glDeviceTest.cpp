// The OpenGL device drawing on the machine's driver: clears, quads, pixel
// placement, texture orientation.
#include "glTestSupport.h"

namespace
{
TEST_F(GLDeviceTest, Smoke)
{
   untextured();
   drawQuad(2, 3, 4, 5, ColorI(255, 0, 0));
   auto b = read();
   for (U32 y = 0; y < 10; ++y)
   {
      for (U32 x = 0; x < 10; ++x)
         printf("%c", pixel(*b, x, y).red ? '#' : '.');
      printf("\n");
   }
}
} // namespace
