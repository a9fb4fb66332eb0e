// The model viewer's ground square, vertex program: the corner to the
// screen (object to screen in c0-c3) and its texture coordinate.
struct VertData
{
   float4 position : POSITION;
   float4 colour   : COLOR0;
   float2 texCoord : TEXCOORD0;
};

struct ConnectData
{
   float4 hpos     : POSITION;
   float2 texCoord : TEXCOORD0;
};

ConnectData main( VertData IN,
                  uniform float4x4 modelview : register(C0)
)
{
   ConnectData OUT;
   OUT.hpos = mul(modelview, float4(IN.position.xyz, 1.0));
   OUT.texCoord = IN.texCoord;
   return OUT;
}
