// Fuzz target: what a host sends a client about the visibility graph's
// nodes: a node's ghost update read by a client-side node, which then puts
// itself on the ground and is drawn into the scene's bins with its debug
// lines on. Between records the node's update is packed again and read by
// a second node, so that whatever the first accepted also travels. Nothing
// may crash, hang, leak or read outside its buffers; a bad record sets the
// packet error, which is cleared for the next.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// Op bit 0: 0 an update for the node, 1 a new node (the old one deleted);
// op bit 3 packs the node's update and reads it into the second node.
#include "console/sim.h"
#include "core/bitStream.h"
#include "fuzzSupport.h"
#include "sim/net/netConnection.h"
#include "stormgild/unit/path/visGraph.h"

#include <cstddef>
#include <cstdint>

using Thaumarchs::VGNode;

namespace
{
class FuzzNode : public VGNode
{
public:
   FuzzNode() { mNetFlags |= IsGhost; }
};

VGNode* makeNode()
{
   return registerOrDelete(new FuzzNode);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   startQuietSimulation();
   Con::setBoolVariable("$drawVgNodes", true);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   NetConnection connection;
   SimObjectPtr<VGNode> node = makeNode();
   SimObjectPtr<VGNode> copy = makeNode();
   forEachRecord(data, size,
                 [&](U8 op, const uint8_t* bytes, size_t length)
                 {
                    U8 buffer[256] = {};
                    for (size_t i = 0; i < length; ++i)
                       buffer[i] = bytes[i];
                    BitStream stream(buffer, S32(length));
                    if (op & 1)
                    {
                       if (node)
                          node->deleteObject();
                       node = makeNode();
                    }
                    else if (node)
                       node->unpackUpdate(&connection, &stream);
                    NetConnection::clearPacketError();
                    if (node && copy && (op & 8))
                    {
                       U8 packed[128] = {};
                       BitStream out(packed, sizeof packed);
                       node->packUpdate(&connection, VGNode::PositionMask, &out);
                       BitStream in(packed, sizeof packed);
                       copy->unpackUpdate(&connection, &in);
                       NetConnection::clearPacketError();
                    }
                 });
   if (node)
      node->deleteObject();
   if (copy)
      copy->deleteObject();
   return 0;
}
