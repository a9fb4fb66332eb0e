// Particle emitter nodes: the datablock's clamp, a host node and its ghost
// over a local connection (the ghost's emitter, its clock, the node's up
// axis, the fade-out after the node goes, setEmitterDataBlock), a bad
// emitter id and a transform that is not finite.
#include "fxTestSupport.h"
#include "game/fx/particleEmitterNode.h"

#include <cmath>

// A client's copy, read without a connection's ghosting.
class GhostNode : public ParticleEmitterNode
{
public:
   // The ghost flag is set in the constructor, so the node counts as a client's copy before its
   // first call, although no connection made it.
   GhostNode() { mNetFlags |= IsGhost; }
};

namespace
{
class EmitterNodeTest : public EffectsTest
{
protected:
   void SetUp() override
   {
      EffectsTest::SetUp();
      // Both variances are switched off for NodeEmitter: thetaMax 0 and velocityVariance 0 leave a
      // single direction and speed, so a particle's velocity can be compared with the node's axis.
      // DoubleTime doubles the time given to the emitter.
      fxEval("datablock ParticleData(NodeSpark) { lifetimeMS = 3000; };"
             "datablock ParticleEmitterData(NodeEmitter) { particles = \"NodeSpark\"; thetaMax = 0;"
             " ejectionVelocity = 1; velocityVariance = 0; };"
             "datablock ParticleEmitterData(OtherNodeEmitter) { particles = \"NodeSpark\"; };"
             "datablock ParticleEmitterNodeData(DoubleTime) { timeMultiple = 2; };");
      connectToServer();
      host = NetConnection::getLocalClientConnection();
      // A plain NetObject serves as the scope object, so no player or camera is needed. It is set
      // before ghosting is activated.
      auto* scope = new NetObject;
      ASSERT_TRUE(scope->registerObject());
      keep(scope);
      host->setScopeObject(scope);
      host->activateGhosting();
   }
   void exchange()
   {
      // One round is not enough to set up ghosting and deliver an update, so several are run. Each
      // collapses the dirty list first, because changed mask bits reach the connections only
      // through it, and then both ends send.
      for (U32 i = 0; i < 8; ++i)
      {
         NetObject::collapseDirtyList();
         server->checkPacketSend(true);
         host->checkPacketSend(true);
      }
   }
   // A host node turned by the Euler angles, and its ghost.
   ParticleEmitterNode* place(const EulerF& turn, ParticleEmitterNode** ghostOut)
   {
      auto* node = new ParticleEmitterNode;
      // Datablock, emitter and transform are set before registration, so the first update to the
      // client already carries them.
      node->setDataBlock(find<GameBaseData>("DoubleTime"));
      node->setDataField(StringTable::insert("emitter"), nullptr, "NodeEmitter");
      node->setTransform(MatrixF(turn, Point3F(1, 2, 3)));
      EXPECT_TRUE(node->registerObject());
      keep(node);
      Sim::getRootGroup()->addObject(node);
      // The ghost exists only after packets have passed. Its index comes from the host's end of
      // the connection and is resolved at the client's end; if that finds nothing the result is
      // null, which callers must check.
      exchange();
      *ghostOut = dynamic_cast<ParticleEmitterNode*>(server->resolveGhost(host->getGhostIndex(node)));
      return node;
   }
   NetConnection* host = nullptr;
};

TEST_F(EmitterNodeTest, TimeMultiplesAreClampedWithAWarning)
{
   ConsoleCapture capture;
   fxEval("datablock ParticleEmitterNodeData(TooSlow) { timeMultiple = 0; };"
          "datablock ParticleEmitterNodeData(TooFast) { timeMultiple = 1000; };");
   // Both datablocks are found afterwards, so an out-of-range multiple is repaired and does not
   // stop the registration: 0 rises to 0.01 and 1000 falls to 100.
   EXPECT_EQ(0.01f, find<ParticleEmitterNodeData>("TooSlow")->timeMultiple);
   EXPECT_EQ(100.0f, find<ParticleEmitterNodeData>("TooFast")->timeMultiple);
   EXPECT_EQ((std::vector<std::string>{
                "ParticleEmitterNodeData::onAdd(TooSlow): timeMultiple must be between 0.01 and 100",
                "ParticleEmitterNodeData::onAdd(TooFast): timeMultiple must be between 0.01 and 100"}),
             capture.warnings());
}

TEST_F(EmitterNodeTest, TheGhostFeedsItsEmitterAlongTheTurnedUpAxisAtItsTimeMultiple)
{
   ParticleEmitterNode* ghost = nullptr;
   ParticleEmitterNode* node = place(EulerF(0, 1.5707963f, 0), &ghost); // up turned onto x
   ASSERT_TRUE(ghost);
   // The host's node has no emitter; particles exist on the client alone.
   EXPECT_FALSE(node->getClientEmitter());
   ParticleEmitter* emitter = ghost->getClientEmitter();
   ASSERT_TRUE(emitter);
   EXPECT_EQ(Point3F(1, 2, 3), ghost->getPosition());
   ghost->advanceFrame(0.016f);
   // A frame of 0.016 s at multiple 2 moves the emitter's clock by 32 ms, not 16.
   EXPECT_EQ(32u, emitter->getInternalClockMS());
   // Ten more frames bring the clock to 352 ms, time enough for a first particle.
   for (U32 i = 0; i < 10; ++i)
      ghost->advanceFrame(0.016f);
   ASSERT_GT(emitter->getLiveCount(), 0);
   const Point3F up = ghost->getTransform().getColumn(2);
   // The absolute value is taken because the check concerns the axis, not which way along x the
   // turn points it.
   EXPECT_GT(std::fabs(up.x), 0.99f);
   const Particle& p = emitter->getParticle(0);
   Point3F direction = p.velocity;
   direction.normalize();
   EXPECT_NEAR(0.0f, (direction - up).len(), 1e-3f); // theta 0, inherited nothing: along the axis
}

TEST_F(EmitterNodeTest, DeletingTheNodeLeavesTheClientsParticlesToFade)
{
   ParticleEmitterNode* ghost = nullptr;
   ParticleEmitterNode* node = place(EulerF(0, 0, 0), &ghost);
   ASSERT_TRUE(ghost);
   // A SimObjectPtr becomes null when its object is deleted, so the later checks can tell a living
   // emitter from a deleted one. A raw pointer would dangle.
   SimObjectPtr<ParticleEmitter> emitter(ghost->getClientEmitter());
   ghost->advanceFrame(0.2f);
   ASSERT_GT(emitter->getLiveCount(), 0);
   node->deleteObject();
   exchange();
   ASSERT_TRUE(emitter);
   EXPECT_TRUE(emitter->isDeleteWhenEmpty());
   EXPECT_GT(emitter->getLiveCount(), 0);
   // With the node gone the emitter is advanced directly. This step and up to eight more make 4.5
   // s, longer than the 3 s lifetime of NodeSpark.
   emitter->advanceFrame(0.5f);
   for (U32 i = 0; i < 8 && emitter->getLiveCount() > 0; ++i)
      emitter->advanceFrame(0.5f);
   EXPECT_EQ(0, emitter->getLiveCount());
   // Running out of particles does not delete the emitter by itself; the next tick does, and the
   // pointer then reads null.
   emitter->simulateTick(nullptr);
   EXPECT_FALSE(emitter);
}

TEST_F(EmitterNodeTest, SetEmitterDataBlockTakesAnIdButNotAName)
{
   ParticleEmitterNode* ghost = nullptr;
   place(EulerF(0, 0, 0), &ghost);
   ASSERT_TRUE(ghost);
   ParticleEmitter* emitter = ghost->getClientEmitter();
   const std::string self = ghost->getIdString();
   // A bare word reaches the method as the text of the name, not as a number, and leaves the
   // emitter's data unchanged.
   fxEval(self + ".setEmitterDataBlock(OtherNodeEmitter);");
   EXPECT_EQ(find<ParticleEmitterData>("NodeEmitter"), emitter->getEmitterData());
   // The pointer fetched before the call is still used after it: the setter changes the data of
   // the existing emitter and does not replace the emitter.
   fxEval(self + ".setEmitterDataBlock(OtherNodeEmitter.getId());");
   EXPECT_EQ(find<ParticleEmitterData>("OtherNodeEmitter"), emitter->getEmitterData());
}

// Update fields a host cannot have written.
TEST_F(EmitterNodeTest, ABadEmitterIdOrATransformThatIsNotFiniteIsRefused)
{
   struct Case
   {
      F32 element;
      S32 emitterId;
      bool adds;
   };
   // The first id is 131074. Written minus 3 it is 131071, the largest value 17 bits hold, and no
   // datablock has it. The second case sends no emitter but a matrix that starts with NAN.
   for (const Case c : {Case{1.0f, 0x1FFFF + 3, false}, Case{NAN, 0, true}})
   {
      ConsoleCapture capture;
      NetConnection::clearPacketError();
      U8 bytes[256] = {};
      BitStream out(bytes, sizeof(bytes));
      // The fields are written by hand in the order unpackUpdate reads them, so a change to the
      // update's layout must be repeated here.
      out.writeFlag(false); // scale
      out.writeFlag(true);  // datablock
      out.writeInt(S32(find<GameBaseData>("DoubleTime")->getId() - 3), 17);
      const MatrixF identity;
      for (U32 i = 0; i < 16; ++i)
         out.write(i == 0 ? c.element : identity[i]);
      for (U32 i = 0; i < 3; ++i)
         out.write(1.0f);
      if (out.writeFlag(c.emitterId != 0))
         out.writeInt(c.emitterId - 3, 17);
      BitStream in(bytes, sizeof(bytes));
      auto* ghost = new GhostNode;
      ghost->unpackUpdate(server, &in);
      // The two cases fail at different stages. A matrix that is not finite is refused while the
      // update is read and sets the packet error; an unknown emitter id is noticed only when the
      // ghost is registered.
      if (c.emitterId == 0)
      {
         EXPECT_STRNE("", NetConnection::getPacketError());
         delete ghost;
         continue;
      }
      EXPECT_FALSE(ghost->registerObject());
      EXPECT_EQ(std::vector<std::string>{"ParticleEmitterNode::onAdd: Invalid packet, bad datablockId(mEmitterDatablock): 131074"},
                capture.errors());
      // Registration failed, so the ghost never entered the simulation and is freed by a plain
      // delete.
      delete ghost;
   }
}
} // namespace
