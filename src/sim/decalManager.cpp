/*
 * Keeps a bounded list of textured quads and draws them, fading each near the end of its life.
 * addDecal computes a quad's corners once and stores them in an instance from the free list;
 * prepareRender later queues the manager, then ages and sorts the list, and renderObject draws
 * what is left. Instances hold plain pointers to their datablock and owner, so a dying DecalData
 * calls dataDeleted, and removeDecalsOf clears the decals of one owner. The preference variables
 * steer both the manager and new datablocks.
 */
#include "sim/decalManager.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/hostNamedPath.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <bit>
#include <cstdio>

DecalManager* gDecalManager = nullptr;

IMPLEMENT_CO_DATABLOCK_V1(DecalData);
IMPLEMENT_CONOBJECT(DecalManager);

namespace
{
bool gDecalsOn = true;
S32 gMaxNumDecals = 256;
S32 gDecalTimeout = 5000;
} // namespace

bool DecalManager::decalsOn()
{
   return gDecalsOn;
}
S32 DecalManager::maxNumDecals()
{
   return gMaxNumDecals;
}
S32 DecalManager::decalTimeout()
{
   return gDecalTimeout;
}

// --- DecalData -------------------------------------------------------------------------------

void DecalData::registerFields()
{
   Parent::registerFields();
   addField("sizeX", TypeF32, Offset(sizeX, DecalData));
   addField("sizeY", TypeF32, Offset(sizeY, DecalData));
   addField("textureName", TypeFilename, Offset(textureName, DecalData));
   addField("selfIlluminated", TypeBool, Offset(selfIlluminated, DecalData));
   addField("lifeSpan", TypeS32, Offset(lifeSpan, DecalData));
}

// The timeout preference is read once, at construction, so a later change only affects datablocks
// created after it.
DecalData::DecalData() : lifeSpan(gDecalTimeout) {}

DecalData::~DecalData()
{
   // Ageing, sorting and drawing dereference decalData, so the decals must go before their
   // datablock does. The manager may already be gone by then.
   if (gDecalManager)
      gDecalManager->dataDeleted(this);
}

bool DecalData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // A negative size is set to 0 and loading goes on, whereas a missing name or texture fails the
   // preload.
   if (sizeX < 0.0f)
   {
      Con::warnf("DecalData::preload: sizeX < 0");
      sizeX = 0.0f;
   }
   if (sizeY < 0.0f)
   {
      Con::warnf("DecalData::preload: sizeY < 0");
      sizeY = 0.0f;
   }
   if (!textureName || !textureName[0])
   {
      std::snprintf(errorBuffer, 256, "No texture name for decal!");
      Con::errorf("No texture name for decal!");
      return false;
   }
   // The server stops once the name is present; only a client loads the texture.
   if (server)
      return true;
   // The path test comes first and short-circuits, so a name that fails it never reaches the
   // texture loader.
   if (!isHostNamedPath(textureName) || !textureHandle.setFromFile(textureName, &GFXDefaultStaticDiffuseProfile))
   {
      std::snprintf(errorBuffer, 256, "Unable to load texture: %s for decal!", textureName);
      Con::errorf("Unable to load texture: %s for decal!", textureName);
      return false;
   }
   return true;
}

// Network form: sizeX, sizeY, textureName, byte selfIlluminated, u32 lifeSpan.
void DecalData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(sizeX);
   stream->write(sizeY);
   stream->writeString(textureName ? textureName : "");
   stream->write(U8(selfIlluminated ? 1 : 0));
   // A negative lifeSpan survives the trip: -1 goes out as 0xFFFFFFFF and unpackData casts it back
   // to -1.
   stream->write(U32(lifeSpan));
}

void DecalData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&sizeX);
   stream->read(&sizeY);
   char text[256];
   stream->readString(text);
   // The buffer ends with this call, so the field takes the string table's entry instead of a
   // pointer to text.
   textureName = StringTable::insert(text);
   U8 self = 0;
   stream->read(&self);
   selfIlluminated = self != 0;
   U32 life = 0;
   stream->read(&life);
   lifeSpan = S32(life);
}

// --- DecalManager: the list ------------------------------------------------------------------

void DecalManager::registerFields()
{
   Parent::registerFields();
   Con::addVariable("pref::decalsOn", &gDecalsOn);
   Con::addVariable("pref::Decal::maxNumDecals", &gMaxNumDecals);
   Con::addVariable("pref::Decal::decalTimeout", &gDecalTimeout);
}

DecalManager::DecalManager()
{
   mTypeMask |= DecalManagerObjectType;
   // One object stands for decals lying anywhere in the world, so its box is made huge instead of
   // following them.
   mObjBox = Box3F(-1e7f, -1e7f, -1e7f, 1e7f, 1e7f, 1e7f);
   mWorldBox = mObjBox;
}

DecalManager::~DecalManager()
{
   if (gDecalManager == this)
      gDecalManager = nullptr;
}

DecalInstance* DecalManager::allocInstance()
{
   if (!mFreeList)
   {
      // Each block is its own allocation, so live DecalInstance pointers stay valid when mBlocks
      // grows.
      mBlocks.push_back(std::make_unique<DecalInstance[]>(BlockSize));
      DecalInstance* block = mBlocks.back().get();
      for (U32 i = 0; i < BlockSize; ++i)
         block[i].next = i + 1 < BlockSize ? &block[i + 1] : nullptr;
      mFreeList = block;
   }
   DecalInstance* instance = mFreeList;
   // The head moves on before the instance is reset, because the reset clears next and would lose
   // the rest of the list.
   mFreeList = instance->next;
   *instance = DecalInstance();
   return instance;
}

// Only relinks the instance; the caller must also take its pointer out of mDecals, as removeAt and
// findSpace do.
void DecalManager::freeInstance(DecalInstance* instance)
{
   instance->decalData = nullptr;
   instance->owner = nullptr;
   instance->next = mFreeList;
   mFreeList = instance;
}

void DecalManager::removeAt(U32 index)
{
   freeInstance(mDecals[index]);
   mDecals.erase(index);
}

void DecalManager::addDecal(const Point3F& position, const Point3F& direction, const Point3F& normal,
                            const Point3F& scale, DecalData* data, const SimObject* owner)
{
   // With unit vectors, 0.98 refuses a direction within about 11 degrees of the normal, where
   // their cross product becomes short. Refusing a limit of 0 or less also matters to the loop
   // below, which could not end on an empty list.
   if (gMaxNumDecals <= 0 || !data || mDot(direction, normal) >= 0.98f)
      return;
   // A loop, because the limit may have been lowered meanwhile: with 300 decals and a limit of
   // 256, 45 calls leave 255 and room for one.
   while (mDecals.size() >= U32(gMaxNumDecals))
      findSpace();

   DecalInstance* decal = allocInstance();
   decal->decalData = data;
   decal->allocTime = Platform::getVirtualTime();
   decal->owner = owner;

   // x lies in the surface across the direction, and y is the direction flattened onto the
   // surface. Direction (0, 1, 0) with normal (0, 0, 1) gives x = (1, 0, 0) and y = (0, 1, 0).
   Point3F x = mCross(direction, normal);
   Point3F y = mCross(normal, x);
   Point3F unitNormal = normal;
   unitNormal.normalize();
   // The small lift along the normal keeps the quad from lying in exactly the same plane as the
   // surface.
   const Point3F center = position + unitNormal * 0.008f;
   x.normalize();
   y.normalize();
   // The sizes are half extents, since the corners lie at plus and minus each axis: sizeX 0.5 at
   // scale 1 makes a quad 1 unit wide. The scale applies per world axis, not per decal axis.
   x = Point3F(x.x * scale.x, x.y * scale.y, x.z * scale.z) * data->sizeX;
   y = Point3F(y.x * scale.x, y.y * scale.y, y.z * scale.z) * data->sizeY;
   decal->point[0] = center + x + y;
   decal->point[1] = center + x - y;
   decal->point[2] = center - x - y;
   decal->point[3] = center - x + y;
   mDecals.push_back(decal);
   mNeedsSort = true;
}

void DecalManager::findSpace()
{
   if (mDecals.empty())
      return;
   const U32 now = Platform::getVirtualTime();
   U32 best = 0x7FFFFFFF;
   // Starting at 0 means that one decal is always freed from a non-empty list, which addDecal's
   // loop relies on to end.
   U32 chosen = 0;
   for (U32 i = 0; i < mDecals.size(); ++i)
   {
      const DecalInstance* decal = mDecals[i];
      const U32 left = U32(decal->decalData->lifeSpan) + decal->allocTime - now;
      if (left < best)
      {
         best = left;
         chosen = i;
      }
   }
   freeInstance(mDecals[chosen]);
   // This breaks the datablock order; addDecal sets mNeedsSort afterwards, so the next
   // prepareRender restores it.
   mDecals[chosen] = mDecals.last();
   mDecals.pop_back();
}

void DecalManager::removeDecalsOf(const SimObject* owner)
{
   // Walking from the end means an erase only shifts entries already visited. The owner is
   // compared, never dereferenced, and null removes the decals added without an owner.
   for (U32 i = mDecals.size(); i-- > 0;)
      if (mDecals[i]->owner == owner)
         removeAt(i);
}

void DecalManager::dataDeleted(DecalData* data)
{
   for (U32 i = mDecals.size(); i-- > 0;)
      if (mDecals[i]->decalData == data)
         removeAt(i);
}

// --- DecalManager: ageing and drawing --------------------------------------------------------

bool DecalManager::prepareRender(SceneState* state, U32 key, U32, bool)
{
   // A second call with the same state and key is dropped, so the manager is not queued twice for
   // one pass.
   if (!gDecalsOn || (mLastRenderState == state && mLastRenderKey == key))
      return false;
   mLastRenderState = state;
   mLastRenderKey = key;
   if (mDecals.empty())
      return false;
   gRenderInstManager.addObjectInst(this, state, RenderInst::Decal);
   ageDecals();
   if (mNeedsSort)
   {
      // The stable sort keeps decals of one datablock in their existing order, so overlapping ones
      // do not swap when others are added.
      std::stable_sort(mDecals.begin(), mDecals.end(), [](const DecalInstance* a, const DecalInstance* b) {
         return a->decalData->getId() < b->decalData->getId();
      });
      mNeedsSort = false;
   }
   return false;
}

void DecalManager::ageDecals()
{
   const U32 now = Platform::getVirtualTime();
   for (U32 i = mDecals.size(); i-- > 0;)
   {
      DecalInstance* decal = mDecals[i];
      const U32 life = U32(std::max(0, decal->decalData->lifeSpan));
      // Unsigned subtraction gives the right age even when the clock has wrapped since allocTime.
      const U32 age = now - decal->allocTime;
      // A life of 5000 starts fading at 3750 and fades over 1250, so age 4375 gives 1 - 625 / 1250
      // = 0.5. At exactly 5000 the fade is 0, and the decal goes at 5001.
      const U32 fadeStart = life * 3 / 4;
      const U32 fadeLength = life >> 2;
      if (age > life)
         removeAt(i);
      else if (age > fadeStart)
         // A life of 1 to 3 ms has no fading quarter: such a decal is fully
         // faded once it starts.
         decal->fade = fadeLength ? 1.0f - F32(age - fadeStart) / F32(fadeLength) : 0.0f;
      else
         decal->fade = 1.0f;
   }
}

void DecalManager::renderObject(SceneState*, RenderInst*)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!gDecalsOn || !device)
      return;
   const MatrixF projection = device->getProjectionMatrix();
   const RectI viewport = device->getViewport();
   device->pushWorldMatrix();
   device->disableShaders();
   drawDecals();
   device->setTexture(0, nullptr);
   device->setTexture(1, nullptr);
   device->popWorldMatrix();
   device->setViewport(viewport);
   device->setProjectionMatrix(projection);
}

void DecalManager::drawDecals()
{
   GFXDevice* device = GFXDevice::getActive();
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSLighting, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSZFunc, GFXCmpLessEqual);
   device->setRenderState(GFXRSZWriteEnable, 0);
   device->setRenderState(GFXRSAlphaTestEnable, 1);
   device->setRenderState(GFXRSAlphaFunc, GFXCmpGreater);
   device->setRenderState(GFXRSAlphaRef, 0);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
   // The render state takes a U32 that carries the float's bits, so a numeric cast would turn this
   // small bias into 0.
   device->setRenderState(GFXRSDepthBias, std::bit_cast<U32>(DepthBias));
   device->setRenderState(GFXRSSlopeScaleDepthBias, std::bit_cast<U32>(SlopeScaleDepthBias));

   const DecalData* lastData = nullptr;
   bool selfIlluminated = false;
   for (U32 i = 0; i < mDecals.size(); ++i)
   {
      const DecalInstance* decal = mDecals[i];
      // Texture and blend change only between datablocks, which is what the sorting by id saves
      // on.
      if (decal->decalData != lastData)
      {
         device->setTexture(0, decal->decalData->textureHandle);
         if (!lastData || decal->decalData->selfIlluminated != selfIlluminated)
         {
            selfIlluminated = decal->decalData->selfIlluminated;
            // Self-illuminated decals add their colour to the background instead of covering it;
            // source alpha still scales what is added, so they fade too.
            device->setRenderState(GFXRSDestBlend, selfIlluminated ? GFXBlendOne : GFXBlendInvSrcAlpha);
         }
         lastData = decal->decalData;
      }
      // Texture u runs from -x to +x and v from +y to -y, so the fan starts at point[3], the (-x,
      // +y) corner.
      GFX::primBegin(GFXTriangleFan, 4);
      GFX::primColor4f(1.0f, 1.0f, 1.0f, decal->fade);
      GFX::primTexCoord2f(0.0f, 0.0f);
      GFX::primVertex3fv(decal->point[3]);
      GFX::primTexCoord2f(0.0f, 1.0f);
      GFX::primVertex3fv(decal->point[2]);
      GFX::primTexCoord2f(1.0f, 1.0f);
      GFX::primVertex3fv(decal->point[1]);
      GFX::primTexCoord2f(1.0f, 0.0f);
      GFX::primVertex3fv(decal->point[0]);
      GFX::primEnd();
   }

   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setRenderState(GFXRSZEnable, 1);
   device->setRenderState(GFXRSZWriteEnable, 1);
   device->setRenderState(GFXRSAlphaTestEnable, 0);
   device->setTexture(0, nullptr);
   // A bias left set would shift the depth of whatever is drawn next.
   device->setRenderState(GFXRSDepthBias, 0);
   device->setRenderState(GFXRSSlopeScaleDepthBias, 0);
}
