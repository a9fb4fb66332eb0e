// The terrain blender, vertex program: the quad comes in clip space and
// keeps its texture coordinates (the square's rectangle of the block).
struct VertData
{
   float4 position : POSITION;
   float4 color    : COLOR0;
   float2 texCoord : TEXCOORD0;
};

struct ConnectData
{
   float4 hpos     : POSITION;
   float2 texCoord : TEXCOORD0;
};

ConnectData main( VertData IN )
{
   ConnectData OUT;
   OUT.hpos = IN.position;
   OUT.texCoord = IN.texCoord;
   return OUT;
}
