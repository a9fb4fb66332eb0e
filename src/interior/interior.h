// Interior: the geometry of one detail level of a building (or one
// sub-object of an interior resource): planes and points, a BSP tree whose
// empty leaves carry zone numbers, zones joined by portals, textured
// surfaces with light-map coordinates, convex collision hulls with their
// pre-built polygon lists, a 16 x 16 grid that finds hulls by position, the
// light maps and the ambient colours.
//
// Encoded indices, used by every table below:
//   plane reference  U16: low 15 bits index mPlanes; bit 15 = the plane is
//                    used with its normal and distance negated
//   BSP child        U16: bit 15 clear = index of another node; bit 15 set =
//                    a leaf: bit 14 set = solid, low 14 bits index
//                    mBSPSolidLeaves; bit 14 clear = empty, low 14 bits its
//                    zone (0x0FFF: no zone; zone 0 is the outside)
//   solid leaf / hull surface entry U32: bit 31 set = a null surface (low 31
//                    bits index mNullSurfaces), else an index of mSurfaces
//
// The record layout (read by read(), little-endian; a count is a U32, a
// string a length byte and its bytes, a colour four bytes divided by 255):
//    1 U32 version (0)                  25 light maps: PNG map, PNG direction
//    2 U32 detail level                    map, U8 flag each
//    3 U32 minimum pixels               26 solid leaf surfaces (U32)
//    4 Box3F  5 sphere centre, radius   27-31 light-animation tables
//    6 U8 has alarm state               32 convex hulls
//    7 U32 light-state entry count      33 hull emit strings (U8)
//    8 normals (Point3F), planes        34 hull indices (U32)
//      (U16 normal index, F32 d)        35 hull plane indices (U16)
//    9 points  10 point visibility      36 hull emit string indices (U32)
//   11 texture generation (2 PlaneF)    37 hull surface indices (U32)
//   12 BSP nodes  13 BSP solid leaves   38 poly-list planes (U16)
//   14 material list (U8 1, names)      39 poly-list points (U32)
//   15 windings  16 winding indices     40 poly-list strings (U8)
//   17 zones  18 zone surfaces          41 256 coordinate bins, no count
//   19 zone portal list  20 portals     42 coordinate bin indices (U16)
//   21 surfaces                         43 U32 coordinate bin mode
//   22 normal and 23 alarm light-map    44, 45 base and alarm ambient colour
//      indices (U8)                     46 three U32 that must be 0
//   24 null surfaces                    47 U32 extension flag; 1: U32 value,
//                                          then a U32 that must be 0
//
// A file's indices are not trusted: after reading, every index and run is
// checked against the table it names (a failure prints which and fails the
// read), then the derived tables are built: each zone's planes, the BSP
// nodes' terminal zones and each surface's zone.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mBox.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "platform/types.h"

class AbstractPolyList;
class Convex;
class GBitmap;
class InteriorInstance;
class InteriorStream;
class MatInstance;
class MaterialList;
class MatrixF;
class SceneObject;
class SceneState;
class Stream;
struct InteriorZoneFrustum;
struct InteriorZoneState;
struct RayInfo;
struct RenderInst;

class Interior
{
public:
   static constexpr U16 PlaneFlipped = 0x8000;
   static constexpr U16 PlaneIndexMask = 0x7FFF;
   static constexpr U16 LeafFlag = 0x8000;
   static constexpr U16 SolidLeafFlag = 0x4000;
   static constexpr U16 LeafIndexMask = 0x3FFF;
   static constexpr U16 NoZone = 0x0FFF;
   static constexpr U32 NullSurfaceFlag = 0x80000000u;
   static constexpr U32 NullSurfaceMask = 0x7FFFFFFFu;
   static constexpr U8 SurfaceOutsideVisible = 0x10;
   static constexpr U32 NumCoordBins = 16;

   struct TexGenPlanes
   {
      PlaneF planeX;
      PlaneF planeY;
   };

   struct BSPNode
   {
      U16 planeIndex = 0;
      U16 frontIndex = 0;
      U16 backIndex = 0;
      U16 terminalZone = 0; // derived: zone | 0x8000 for a single-zone subtree
   };

   struct BSPSolidLeaf
   {
      U32 surfaceIndex = 0; // first entry in mSolidLeafSurfaces
      U16 surfaceCount = 0;
   };

   // A run of mWindings; portals use them as triangle fans.
   struct TriFan
   {
      U32 windingStart = 0;
      U32 windingCount = 0;
   };

   struct Zone
   {
      U16 portalStart = 0; // run of mZonePortalList
      U16 portalCount = 0;
      U32 surfaceStart = 0; // run of mZoneSurfaces
      U32 planeStart = 0;   // derived: run of mZonePlanes
      U16 surfaceCount = 0;
      U16 planeCount = 0; // derived
      U16 flags = 0;      // stored from the file
      U16 zoneId = 0;     // derived: the zone's own index
   };

   struct Portal
   {
      U16 planeIndex = 0; // plane reference
      U16 triFanCount = 0;
      U32 triFanStart = 0; // run of mWindingIndices
      U16 zoneFront = 0;
      U16 zoneBack = 0;
   };

   struct Surface
   {
      U32 windingStart = 0; // run of mWindings, a triangle strip
      U8 windingCount = 0;
      U16 planeIndex = 0;   // plane reference
      U16 textureIndex = 0; // into the material list
      U32 texGenIndex = 0;  // into mTexGenEQs
      U8 surfaceFlags = 0;
      U32 fanMask = 0; // bit k keeps the k-th point of the fan order
      U16 lightCount = 0;
      U32 lightStateInfoStart = 0;
      U8 mapOffsetX = 0; // the surface's rectangle in its light map
      U8 mapOffsetY = 0;
      U8 mapSizeX = 0;
      U8 mapSizeY = 0;
      U8 unused = 0; // a flag byte, stored
      // Tangent frame, filled when the level is prepared for rendering:
      // tangent, binormal, their cross product oriented like the normal,
      // and the plane normal (negated for a flipped reference).
      Point3F T;
      Point3F B;
      Point3F N;
      Point3F normal;
      GFXPrimitive renderPrim; // the surface's triangles in its buffer
   };

   struct NullSurface
   {
      U32 windingStart = 0;
      U16 planeIndex = 0;
      U8 surfaceFlags = 0;
      U8 windingCount = 0;
   };

   struct ConvexHull
   {
      U32 hullStart = 0; // run of mHullIndices: the corner points
      U16 hullCount = 0;
      F32 minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
      U32 surfaceStart = 0; // run of mHullSurfaceIndices
      U16 surfaceCount = 0;
      U32 planeStart = 0; // into mHullPlaneIndices
      U32 polyListPlaneStart = 0;
      U32 polyListPointStart = 0;
      U32 polyListStringStart = 0;
      U16 searchTag = 0; // used by hull searches
   };

   struct CoordBin
   {
      U32 binStart = 0; // run of mCoordBinIndices
      U32 binCount = 0;
   };

   // The light-animation tables: read and kept as stored.
   struct AnimatedLight
   {
      U32 nameIndex = 0;
      U32 stateIndex = 0;
      U16 stateCount = 0;
      U16 flags = 0;
      U32 duration = 0;
   };
   struct LightState
   {
      U8 red = 0, green = 0, blue = 0;
      U32 activeTime = 0;
      U32 dataIndex = 0;
      U16 dataCount = 0;
   };
   struct StateData
   {
      U32 surfaceIndex = 0;
      U32 mapIndex = 0;
      U16 lightStateIndex = 0;
   };

   // The hulls and what they reference of one collision set: the level's
   // own or its alternate collision section. Hull emit strings are byte
   // strings, one per hull corner; poly-list strings one per hull.
   struct CollisionSet
   {
      Vector<ConvexHull> convexHulls;
      Vector<U8> convexHullEmitStrings;
      Vector<U32> hullIndices;
      Vector<U16> hullPlaneIndices;
      Vector<U32> hullEmitStringIndices;
      Vector<U32> hullSurfaceIndices;
      Vector<U16> polyListPlanes;
      Vector<U32> polyListPoints;
      Vector<U8> polyListStrings;
   };

   // The alternate collision section, read on the resource's request and
   // kept; no query uses it.
   struct AlternateCollision
   {
      CollisionSet hulls;
      Vector<NullSurface> nullSurfaces;
      Vector<Point3F> points;
      Vector<PlaneF> planes;
      Vector<U32> windings;
      Vector<TriFan> windingIndices;
   };

   // --- render data (interiorRender.cpp) ------------------------------------------------
   // One vertex of the static buffers, 76 bytes, vertex format code
   // VertexFormat: position, normal, texture and light-map coordinates,
   // tangent, binormal, frame normal.
   struct RenderVertex
   {
      Point3F point;
      Point3F normal;
      Point2F texCoord;
      Point2F lmCoord;
      Point3F T;
      Point3F B;
      Point3F N;
   };
   static constexpr U32 VertexFormat = 0x01500512;
   static constexpr U32 NoLightMap = 255;

   // A run of one zone's surfaces drawn with one material and light map.
   struct RenderNode
   {
      bool exterior = true; // surface flag 0x10 of the last surface examined
      U16 matIndex = 0;
      U8 lightMap = NoLightMap;
      S32 primIndex = -1; // into the geometry's primitive records
      MatInstance* matInst = nullptr;
   };
   // One reflective surface.
   struct ReflectRenderNode
   {
      bool exterior = true;
      S32 reflectPlaneIndex = -1;
      S32 primIndex = -1;
      U8 lightMap = NoLightMap;
      MatInstance* matInst = nullptr;
   };
   struct ReflectPlane
   {
      PlaneF plane;
      GFXTexHandle texture; // the reflection target, made by the instance
      U32 textureSize = 512;
   };
   // What goes into one vertex and primitive buffer pair.
   struct RenderGeometry
   {
      Vector<RenderVertex> vertices;
      Vector<U16> indices;
      Vector<GFXPrimitive> prims;
   };

   Interior();
   ~Interior();
   Interior(const Interior&) = delete;
   Interior& operator=(const Interior&) = delete;

   // Reads one interior record and derives its tables. False on a wrong
   // version, a reserved value that is not 0, a refused count or index, or
   // a stream error at the end.
   bool read(Stream& stream);
   // A light-map texture generation: U16 code word (bits 0-5 the y
   // exponent, 6-11 the x exponent, 13-15 the axis code), F32 x distance,
   // F32 y distance. Axis codes 6 and 7 are refused.
   static bool readLMapTG(Stream& stream, PlaneF& planeX, PlaneF& planeY);
   // Reads the alternate collision section. Answers false for a wrong
   // version or tables whose indices do not fit (alternateCollisionValid()
   // tells the second); a stream error is left to the caller's check.
   bool readAlternateCollision(Stream& stream);
   bool alternateCollisionValid() const { return mAlternateCollisionValid; }

   // --- queries (interior space; interiorCollision.cpp) -------------------------------
   // Plane sides are decided with this margin: at least it in front, at
   // most its negative behind, else on the plane.
   static constexpr F32 PlaneEpsilon = 0.005f;
   static constexpr U16 NoPlane = 0xFFFF;
   enum PlaneSide
   {
      Behind = -1,
      OnPlane = 0,
      InFront = 1,
   };
   static PlaneSide sideOf(const PlaneF& plane, const Point3F& p)
   {
      const F32 d = plane.distToPlane(p);
      return d >= PlaneEpsilon ? InFront : d <= -PlaneEpsilon ? Behind : OnPlane;
   }

   // The zone holding a point, or -1 for solid space, leaves of no zone and
   // a level without nodes. A point on a node's plane goes to its front.
   S32 getZoneForPoint(const Point3F& point) const;
   // The first hit of the segment with solid space: the point, the normal
   // facing the start, the surface it lies on (face, -1 when none) and the
   // fraction t along the segment. A start in solid space hits there.
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) const;
   // The point indices of a surface in fan order (0, the odd positions up,
   // the even ones down to 2), the k-th kept when bit k of its fan mask is
   // set; at most 32.
   void getFanPoints(U32 surface, U32 out[32], U32* count) const;
   // The plane a reference names, negated for a flipped one.
   PlaneF getPlane(U16 reference) const;

   // --- box queries (interiorSearch.cpp) ---------------------------------------------------
   // Appends to zones (from *numZones on; room for mZones.size() more) the
   // zones other than the outside touched by box carried by matrix. True
   // when the box reaches the outside zone, and when it touches no zone
   // (solid space alone).
   bool scanZones(const Box3F& box, const MatrixF& matrix, U16* zones, U32* numZones) const;
   // The hulls whose bounds overlap box (touching counts), each once, into
   // hulls (room for every hull); false when none. Advances the search tag.
   bool findHullsInBox(const Box3F& box, U16* hulls, U32* numHulls);
   // Emits into list the surfaces of the hulls that the box (carried into
   // interior space by matrix and divided by scale; the list's own box and
   // matrix when it has them) touches; true when the list is not empty
   // afterwards.
   bool buildPolyList(AbstractPolyList* list, Box3F box, MatrixF matrix, const Point3F& scale);
   // Makes the convexes of the hulls in queryBox (world space) for object,
   // on its convex ring (head) and the mover's working list, skipping
   // hulls the working list holds already; unreferenced convexes of the
   // ring are deleted first.
   void createConvexes(SceneObject* object, const MatrixF& worldToObject, const Point3F& scale,
                       const Box3F& objectBox, const Box3F& queryBox, Convex* head,
                       Convex* workingList);

   // --- zones and portals (interiorZones.cpp) ----------------------------------------------
   // The most zone visits one traversal makes (paths through portals can
   // be exponential in the zone count); the last prints a warning.
   static constexpr U32 MaxZoneVisits = 8192;
   // The zones seen from point (interior space) through the portals from
   // startZone: visible[z] set for each (room for mZones.size()). True when
   // the outside is seen; a start zone of -1 sees everything.
   bool scopeZonesFromPoint(S32 startZone, const Point3F& point, bool* visible) const;
   // The render traversal: fills the zone states of the interior's zones 1
   // and up into state (zone states from zoneRangeStart on) with their
   // frustum windows and viewports; true when the outside zone is visible.
   bool computeZoneVisibility(SceneState* state, U32 baseZoneState, S32 startZone,
                              U32 zoneRangeStart, const MatrixF& renderTransform,
                              const Point3F& scale, bool useBaseWindow, bool spansZones,
                              bool mirrored) const;
   // The render traversal proper: states gets one entry per zone; true
   // when the outside zone is visible.
   bool traverseZones(const InteriorZoneFrustum& frustum, S32 startZone,
                      Vector<InteriorZoneState>& states) const;
   // Copies a portal fan's points into out (room for 128); a fan of more
   // is refused with a message and false.
   bool copyFanPoints(const TriFan& fan, Point3F* out, U32& count) const;

   // --- rendering (interiorRender.cpp) -------------------------------------------------
   // Builds the buffers, nodes and reflect planes once (textures from the
   // directory of path); false when the level cannot be drawn (too many
   // vertices for 16-bit indices). Later calls answer true at once.
   bool prepForRendering(const char* path);
   // The steps of the preparation that need no device, in their order.
   void computeTangentFrames();
   // The main geometry and per-zone render nodes (reflective surfaces left
   // out); false when the vertices do not fit 16-bit indices.
   bool buildRenderNodes(RenderGeometry& out);
   // The reflective surfaces' geometry, nodes and reflect planes.
   bool buildReflectNodes(RenderGeometry& out);
   // Whether the surface's material asks for planar reflection.
   bool isReflective(U32 surface) const;
   // Submits one frame's render instances of this level for the placed
   // object (its render transform, scale, zone range and light-map entry).
   void render(InteriorInstance* instance, SceneState* state);
   // The frame's point and spot light passes over the visible zones.
   void renderDynamicLights(InteriorInstance* instance, const RenderInst& base,
                            const Vector<bool>& visible, U32 baseZone);

   Vector<Vector<RenderNode>> mZoneRNList;
   Vector<Vector<ReflectRenderNode>> mZoneReflectRNList;
   Vector<ReflectPlane> mReflectPlanes;
   Vector<GFXPrimitive> mRenderPrims;
   Vector<GFXPrimitive> mReflectPrims;
   GFXVertexBufferHandle mVertBuff;
   GFXPrimitiveBufferHandle mPrimBuff;
   GFXVertexBufferHandle mReflectVertBuff;
   GFXPrimitiveBufferHandle mReflectPrimBuff;
   Vector<MatInstance*> mOwnedMatInstances; // made by the preparation, deleted with us
   bool mHasTranslucentMaterials = false;
   GFXTexHandle mBlankLightMap; // stands in for the light maps bound per draw

   // --- stored values ---------------------------------------------------------------
   U32 mDetailLevel = 0;
   U32 mMinPixels = 0;
   Box3F mBoundingBox;
   Point3F mBoundingSphereCenter;
   F32 mBoundingSphereRadius = 0.0f;
   bool mHasAlarmState = false;
   U32 mNumLightStateEntries = 0;

   Vector<PlaneF> mPlanes;
   Vector<Point3F> mPoints;
   Vector<U8> mPointVisibility;
   Vector<TexGenPlanes> mTexGenEQs;
   Vector<BSPNode> mBSPNodes;
   Vector<BSPSolidLeaf> mBSPSolidLeaves;
   MaterialList* mMaterialList = nullptr; // owned
   Vector<U32> mWindings;
   Vector<TriFan> mWindingIndices;
   Vector<Zone> mZones;
   Vector<U16> mZoneSurfaces;
   Vector<U16> mZonePlanes; // derived
   Vector<U16> mZonePortalList;
   Vector<Portal> mPortals;
   Vector<Surface> mSurfaces;
   Vector<TexGenPlanes> mLMTexGenEQs; // one per surface
   Vector<U8> mNormalLMapIndices;
   Vector<U8> mAlarmLMapIndices;
   Vector<NullSurface> mNullSurfaces;
   Vector<GBitmap*> mLightmaps;           // owned
   Vector<GBitmap*> mLightDirMaps;        // owned, one per light map
   Vector<GFXTexHandle> mLightDirMapsTex; // made at load when a device exists
   Vector<bool> mLightmapKeep;
   Vector<U32> mSolidLeafSurfaces;
   Vector<AnimatedLight> mAnimatedLights;
   Vector<LightState> mLightStates;
   Vector<StateData> mStateData;
   Vector<U8> mStateDataBuffer;
   U32 mStateDataFlags = 0; // read with the buffer and ignored
   Vector<U8> mNameBuffer;

   CollisionSet mCollision;                          // hulls, emit strings, poly lists
   CoordBin mCoordBins[NumCoordBins * NumCoordBins]; // bin (i, j) is i * 16 + j, i along x
   Vector<U16> mCoordBinIndices;
   U32 mCoordBinMode = 0;

   ColorF mBaseAmbient;
   ColorF mAlarmAmbient;
   bool mHasExtension = false;
   U32 mExtensionValue = 0;

   AlternateCollision mAlternate;
   Vector<S32> mSurfaceZone; // derived: zone - 1 per surface (-1 outside or none)

   U16 mSearchTag = 0; // hull searches
   S32 mLMHandle = -1; // the light-map manager's record (none yet)
   bool mPreppedForRender = false;

private:
   bool readPlanes(InteriorStream& in);
   bool readGeometry(InteriorStream& in);
   bool readZonesAndPortals(InteriorStream& in);
   bool readSurfaces(InteriorStream& in);
   bool readLightMaps(InteriorStream& in);
   bool readLightAnimation(InteriorStream& in);
   bool readHulls(InteriorStream& in);
   bool readTail(InteriorStream& in);
   void makeLightDirTextures();
   void shareMaterialInstances();
   void setupMaterials();
   void fillHit(U32 solidLeaf, U16 lastPlane, const Point3F& s, const Point3F& e,
                RayInfo* info) const;
   bool surfaceHolds(U32 surface, const Point3F& h) const;

   // Checks of every index and run against its table (interiorCheck.cpp);
   // the first failure is printed.
   bool checkIndices() const;
   bool checkAlternateIndices() const;
   // The derived tables (interiorCheck.cpp).
   void buildZonePlanes();
   void buildTerminalZones();
   void buildSurfaceZones();

   bool mAlternateCollisionValid = true;
};
