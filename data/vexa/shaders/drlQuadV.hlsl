// The dynamic-range chain's full-screen quads, vertex program: the corners
// come in clip space; the texture coordinate passes through.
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
