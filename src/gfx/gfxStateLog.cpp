/*
 * Keeps the earliest value offered for each state in three linked lists and hands them back to the
 * device on replay. The log functions add nodes taken from a shared pool, and drain empties a list
 * while returning its nodes. Texture-stage and sampler lists share one pool because they use the
 * same node type.
 */
#include "gfx/gfxStateLog.h"

#include "core/chunkedAllocator.h"
#include "gfx/gfxDevice.h"

namespace
{
// Fixed-size nodes carved from 16,376-byte chunks, recycled through a free
// list; all chunks go back when the last node does.
template <typename Node> class NodePool
{
public:
   Node* take()
   {
      ++mLive;
      if (Node* node = mFree)
      {
         // The link must be read before the caller overwrites the node.
         mFree = node->next;
         return node;
      }
      return static_cast<Node*>(mChunks.alloc(sizeof(Node)));
   }
   void give(Node* node)
   {
      node->next = mFree;
      mFree = node;
      if (--mLive == 0)
      {
         // The free nodes lie inside the chunks, so the free list must be dropped along with them.
         mChunks.freeBlocks();
         mFree = nullptr;
      }
   }
   U32 live() const { return mLive; }

private:
   ChunkedAllocator mChunks{16376};
   Node* mFree = nullptr;
   U32 mLive = 0;
};
} // namespace

// The pools outlive every log (function-local statics made on first use).
template <typename Node> static NodePool<Node>& poolOf()
{
   static NodePool<Node> pool;
   return pool;
}

GFXRenderStateLog::~GFXRenderStateLog()
{
   clear();
}

// If a state goes from 1 to 2 to 3, the calls offer 1 and then 2; the second is dropped and replay
// restores 1.
void GFXRenderStateLog::logRenderState(U32 state, U32 value)
{
   if (!mRecording)
      return;
   for (StateNode* node = mRenderStates; node; node = node->next)
      if (node->state == state)
         return; // the value before the first change stays
   StateNode* node = poolOf<StateNode>().take();
   *node = {mRenderStates, state, value};
   mRenderStates = node;
}

namespace
{
template <typename Node> bool logStage(Node*& head, U32 stage, U32 state, U32 value)
{
   for (Node* node = head; node; node = node->next)
      if (node->state == state && node->stage == stage)
         return false;
   Node* node = poolOf<Node>().take();
   *node = {head, state, value, stage};
   head = node;
   return true;
}

template <typename Node, typename Apply> void drain(Node*& head, Apply apply)
{
   while (Node* node = head)
   {
      // The node is unlinked first but given back only after apply, which still reads it; giving
      // it back may free its chunk.
      head = node->next;
      apply(*node);
      poolOf<Node>().give(node);
   }
}
} // namespace

void GFXRenderStateLog::logTextureStageState(U32 stage, U32 state, U32 value)
{
   if (mRecording)
      logStage(mTextureStageStates, stage, state, value);
}

void GFXRenderStateLog::logSamplerState(U32 stage, U32 state, U32 value)
{
   if (mRecording)
      logStage(mSamplerStates, stage, state, value);
}

void GFXRenderStateLog::replay(GFXDevice& device)
{
   // The setters called below would otherwise log the values being undone into the lists that are
   // being drained.
   mRecording = false;
   drain(mRenderStates, [&](const StateNode& n) { device.setRenderState(n.state, n.value); });
   drain(mTextureStageStates,
         [&](const StageNode& n) { device.setTextureStageState(n.stage, n.state, n.value); });
   drain(mSamplerStates,
         [&](const StageNode& n) { device.setSamplerStateCached(n.stage, n.state, n.value); });
   mRecording = true;
}

void GFXRenderStateLog::clear()
{
   auto ignore = [](const auto&) {};
   drain(mRenderStates, ignore);
   drain(mTextureStageStates, ignore);
   drain(mSamplerStates, ignore);
}

U32 GFXRenderStateLog::getLiveRenderStateNodes()
{
   return poolOf<StateNode>().live();
}

U32 GFXRenderStateLog::getLiveStageNodes()
{
   return poolOf<StageNode>().live();
}
