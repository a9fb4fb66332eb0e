// The shadow texture of a shape, vertex program: the shape's triangles come
// already in the texture's clip space (x and z of the light's space over
// the shadow's radius, depth along the light); the depth passes on.
struct VertData
{
   float4 position : POSITION;
   float4 color    : COLOR0;
};

struct ConnectData
{
   float4 hpos  : POSITION;
   float  depth : TEXCOORD0;
};

ConnectData main( VertData IN )
{
   ConnectData OUT;
   OUT.hpos = float4(IN.position.xyz, 1.0);
   OUT.depth = IN.position.z;
   return OUT;
}
