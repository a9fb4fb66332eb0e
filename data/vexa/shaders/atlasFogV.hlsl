// The streamed terrain's fog pass, vertex program: the fog grows from the
// fog distance (c22.x) to the visible distance scaled by the scene's
// visibility (c22.z) from the eye (c20).
struct VertData
{
   float4 position : POSITION;
   float3 normal   : NORMAL;
   float2 texCoord : TEXCOORD0;
   float2 texMorph : TEXCOORD1;
   float3 posMorph : TEXCOORD2;
};

struct ConnectData
{
   float4 hpos : POSITION;
   float2 fog  : TEXCOORD0;
};

ConnectData main( VertData IN,
                  uniform float4x4 modelview : register(C0),
                  uniform float4   eyePos    : register(C20),
                  uniform float4   fog       : register(C22),
                  uniform float4   morph     : register(C49)
)
{
   ConnectData OUT;
   float3 position = IN.position.xyz + IN.posMorph * morph.x;
   OUT.hpos = mul(modelview, float4(position, 1.0));
   float range = max(fog.z - fog.x, 1.0);
   OUT.fog = float2(saturate((length(eyePos.xyz - position) - fog.x) / range), 0.5);
   return OUT;
}
