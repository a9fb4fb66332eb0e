// GFXRenderStateLog: what a renderer changed, so that it can all be put
// back. While the device has a log pushed (GFXDevice::pushStateLog), every
// cached setter offers the value a state had before it changed; the log keeps
// only the first value of each state, so replaying it restores every state to
// what it was when the log was pushed.
//
// Nodes come from two process-wide pools (render-state nodes and stage
// nodes): chunked memory with a free list and a live count; when the count
// returns to 0 a pool frees its chunks. Changing state never touches the heap
// once the pools hold enough chunks. Main thread only.
#pragma once

#include "platform/types.h"

class GFXDevice;

class GFXRenderStateLog
{
public:
   GFXRenderStateLog() = default;
   GFXRenderStateLog(const GFXRenderStateLog&) = delete;
   GFXRenderStateLog& operator=(const GFXRenderStateLog&) = delete;
   ~GFXRenderStateLog();

   // Recording is on from construction; replay switches it off meanwhile.
   void setRecording(bool recording) { mRecording = recording; }
   bool isRecording() const { return mRecording; }

   void logRenderState(U32 state, U32 value);
   void logTextureStageState(U32 stage, U32 state, U32 value);
   void logSamplerState(U32 stage, U32 state, U32 value);

   // Applies every logged value to the device through its cached setters
   // (render states, then texture-stage, then sampler states, each list from
   // its newest node), gives the nodes back and empties the lists.
   void replay(GFXDevice& device);
   // Gives the nodes back without applying them.
   void clear();

   bool isEmpty() const { return !mRenderStates && !mTextureStageStates && !mSamplerStates; }

   // Live nodes of the two pools (for tests).
   static U32 getLiveRenderStateNodes();
   static U32 getLiveStageNodes();

private:
   struct StateNode
   {
      StateNode* next;
      U32 state;
      U32 value;
   };
   struct StageNode
   {
      StageNode* next;
      U32 state;
      U32 value;
      U32 stage;
   };

   StateNode* mRenderStates = nullptr;
   StageNode* mTextureStageStates = nullptr;
   StageNode* mSamplerStates = nullptr;
   bool mRecording = true;
};
