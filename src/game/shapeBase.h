// ShapeBase and ShapeBaseData, the base of every shape-based game object
// (the camera now; players, items and static shapes later). This is the
// part a game connection and its camera rely on: the chain of controlled
// objects, the camera queries (eye and camera transforms, field of view),
// the screen effects a client copies, and the camera limits of the
// datablock. The shape itself, damage, energy, mounting and images come
// with the shape objects.
//
// ShapeBaseData's network form after GameBaseData's (bits, lowest first):
//   F32 cameraMaxDist, cameraMinDist, cameraDefaultFov (clamped into the
//       limits first), cameraMinFov, cameraMaxFov; each behind a flag set
//       when it differs from the class default
//   1 firstPersonOnly, 1 useEyePoint, 1 observeThroughObject
#pragma once

#include "game/gameBase.h"

class ShapeBaseData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(ShapeBaseData);
   static void registerFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   F32 cameraMaxDist = 0.0f;
   F32 cameraMinDist = 0.2f;
   F32 cameraDefaultFov = 90.0f;
   F32 cameraMinFov = 5.0f;
   F32 cameraMaxFov = 120.0f;
   // A controlling client may only look through the object's eyes.
   bool firstPersonOnly = false;
   // An observing camera uses the object's eye point.
   bool useEyePoint = false;
   // An observer sees through the object (its camera and view).
   bool observeThroughObject = false;
};

class ShapeBase : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(ShapeBase);

   ShapeBase();
   bool assignDataBlock(GameBaseData* dataBlock) override;
   ShapeBaseData* getShapeData() const;

   // --- control chain -----------------------------------------------------------------------
   // The object this one drives (a mounted vehicle, say), or null.
   virtual ShapeBase* getControlObject() { return nullptr; }
   virtual void setControlObject(ShapeBase*) {}
   // The object that drives this one, or null.
   ShapeBase* getControllingObject() const { return mControllingObject; }
   void setControllingObject(ShapeBase* object);

   // --- camera queries ----------------------------------------------------------------------
   // The eye: the object transform (an eye node comes with shapes).
   virtual void getEyeTransform(MatrixF* out);
   virtual void getRenderEyeTransform(MatrixF* out);
   // Minimum and maximum distance of a third-person camera, its offset and
   // rotation: the datablock's distances, no offset, no rotation.
   virtual void getCameraParameters(F32* min, F32* max, Point3F* offset, MatrixF* rotation);
   // The view for a third-person blend in 0..1 (0: the render eye); the
   // fraction may be changed by the object.
   virtual void getCameraTransform(F32* position, MatrixF* out);
   virtual F32 getCameraFov() { return mCameraFov; }
   virtual F32 getDefaultCameraFov();
   // Clamped into the datablock's limits.
   virtual void setCameraFov(F32 fov);
   virtual bool isValidCameraFov(F32 fov);
   virtual F32 getDamageFlash() const { return mDamageFlash; }
   virtual F32 getWhiteOut() const { return mWhiteOut; }
   void setDamageFlash(F32 flash) { mDamageFlash = flash; }
   void setWhiteOut(F32 whiteOut) { mWhiteOut = whiteOut; }
   // A checksum of the control data this side would send: a client and its
   // host that compute the same one hold the same state.
   U32 getControlDataChecksum(NetConnection* connection) override;

   // Asks its connection's view to look through its own eyes.
   virtual bool useObjectsEyePoint() const;
   virtual bool onlyFirstPerson() const;

protected:
   F32 mCameraFov = 90.0f;
   F32 mDamageFlash = 0.0f;
   F32 mWhiteOut = 0.0f;

private:
   SimObjectPtr<ShapeBase> mControllingObject;
};
