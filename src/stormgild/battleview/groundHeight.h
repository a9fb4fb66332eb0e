// What the battle's cameras and their followed objects share: the ground (the
// terrain block of a side's scene, client or host, and vertical rays through
// that side's container), the mission area's rectangle and finite values
// read from the network.
#pragma once

#include "math/mPoint.h"
#include "math/mRect.h"
#include "platform/types.h"

class BitStream;
class TerrainBlock;

namespace BattleGround
{
// Type bits of the streamed terrain, which ground rays test first.
constexpr U32 TerrainRayMask = 0x80;

// The current terrain block of the client's or the host's scene, or null.
TerrainBlock* sideTerrain(bool client);
// The terrain's height at world (x, y); false without terrain or off it.
bool terrainHeightAt(const TerrainBlock* terrain, F32 x, F32 y, F32* height);
// A ray from (x, y, top) down to (x, y, bottom) against mask in the side's
// container; false when it hits nothing.
bool rayHeightAt(bool client, F32 x, F32 y, F32 top, F32 bottom, U32 mask, F32* height);

// Whether the point's x and y lie in the ground rectangle (its far edges
// excluded); z does not count.
bool inGroundRect(const RectF& rect, const Point3F& point);

// (x, y) held inside the mission area: at or beyond an edge gives the edge.
Point2F insideMissionArea(F32 x, F32 y);

// Reads a raw F32 into field when it is finite; a value that is not keeps
// the field as it was.
void readFinite(BitStream* stream, F32& field);
} // namespace BattleGround
