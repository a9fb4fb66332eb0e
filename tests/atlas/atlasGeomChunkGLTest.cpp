// A geometry chunk's device buffers on the OpenGL device (llvmpipe): the
// vertex buffer holds the 52-byte records as they are in memory, the
// primitive buffer the indices, and a draw goes through.
#include "atlas/resource/atlasGeomChunk.h"

#include "../gfx/glTestSupport.h"

namespace
{
class AtlasGeomChunkGLTest : public GLDeviceTest
{
protected:
   // The program's environment keeps the console for every suite.
   static void SetUpTestSuite() { GFXTextureManager::init(); }
   static void TearDownTestSuite() {}
};

TEST_F(AtlasGeomChunkGLTest, PrepareFillsTheBuffersFromTheChunk)
{
   AtlasGeomChunk chunk;
   chunk.prepare(); // nothing to put in buffers
   EXPECT_FALSE(chunk.mVB);
   chunk.mVert.resize(4);
   for (U32 i = 0; i < 4; ++i)
   {
      chunk.mVert[i].point.set(F32(i & 1), F32(i >> 1), 0.5f);
      chunk.mVert[i].normal.set(0, 0, 1);
      chunk.mVert[i].texCoord.set(F32(i), 0.25f);
      chunk.mVert[i].pointMorph.set(0, 0, F32(i));
   }
   chunk.mIndex = {0, 1, 3, 0, 3, 2};
   chunk.prepare();
   ASSERT_TRUE(chunk.mVB);
   ASSERT_TRUE(chunk.mPB);
   EXPECT_EQ(4u, chunk.mVB->mNumVerts);
   EXPECT_EQ(52u, chunk.mVB->mVertexSize);
   EXPECT_EQ(AtlasGeomChunk::VertexFormat, chunk.mVB->mVertexFormat);
   EXPECT_EQ(6u, chunk.mPB->mIndexCount);
   const U8* vertices = static_cast<const U8*>(chunk.mVB.lock());
   ASSERT_NE(nullptr, vertices);
   EXPECT_EQ(0, std::memcmp(vertices, chunk.mVert.data(), 4 * 52));
   chunk.mVB.unlock();
   const U16* indices = chunk.mPB.lock();
   ASSERT_NE(nullptr, indices);
   EXPECT_EQ(std::vector<U16>(indices, indices + 6), chunk.mIndex);
   chunk.mPB.unlock();
   chunk.render();
   EXPECT_EQ(0u, glGetError());
}
} // namespace
