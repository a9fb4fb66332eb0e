// With a graphics device, a level's light direction maps become textures as
// it loads (the maps stay the level's own); the light maps wait for the
// light-map manager.
#include "interiorTestSupport.h"

#include "../gfx/glTestSupport.h"
#include "gfx/texture/gfxTextureManager.h"

TEST(InteriorGL, DirectionMapsBecomeTexturesWhenADeviceExists)
{
   GFXTextureManager::init();
   openGLDevice();
   {
      std::unique_ptr<InteriorResource> res = loadInteriorFixture("house.dif");
      ASSERT_TRUE(res);
      const Interior& level = *res->getDetailLevel(0);
      ASSERT_EQ(1u, level.mLightDirMapsTex.size());
      GFXTextureObject* texture = level.mLightDirMapsTex[0];
      ASSERT_TRUE(texture);
      EXPECT_EQ(2u, texture->getBitmapWidth());
      EXPECT_EQ(2u, texture->getBitmapHeight());
      // The bitmap was not handed over: the level keeps its own.
      EXPECT_EQ(2u, level.mLightDirMaps[0]->getWidth());
   }
   GFXDevice::destroyAll();
}
