// The glow buffer's blur, vertex program: the screen quad (already in clip
// space) with four texture coordinates, each moved by one tap offset.
struct VertData
{
   float4 position : POSITION;
   float2 texCoord : TEXCOORD0;
};

struct ConnectData
{
   float4 hpos : POSITION;
   float2 tap0 : TEXCOORD0;
   float2 tap1 : TEXCOORD1;
   float2 tap2 : TEXCOORD2;
   float2 tap3 : TEXCOORD3;
};

ConnectData main( VertData IN,
                  uniform float4x4 modelview : register(C0),
                  uniform float4   offset0   : register(C4),
                  uniform float4   offset1   : register(C5),
                  uniform float4   offset2   : register(C6),
                  uniform float4   offset3   : register(C7)
)
{
   ConnectData OUT;
   OUT.hpos = mul(modelview, IN.position);
   OUT.tap0 = IN.texCoord + offset0.xy;
   OUT.tap1 = IN.texCoord + offset1.xy;
   OUT.tap2 = IN.texCoord + offset2.xy;
   OUT.tap3 = IN.texCoord + offset3.xy;
   return OUT;
}
