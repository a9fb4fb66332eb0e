// The streamed terrain's detail pass, vertex program: the detail texture
// repeats detail-scale times across a unit of the terrain's texture
// coordinate; it fades out between the fade start and the detail distance
// from the eye (c50: fade start, 1 / (distance - fade start), scale).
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
   float4 hpos   : POSITION;
   float2 detail : TEXCOORD0;
   float  fade   : TEXCOORD1;
};

ConnectData main( VertData IN,
                  uniform float4x4 modelview : register(C0),
                  uniform float4   eyePos    : register(C20),
                  uniform float4   morph     : register(C49),
                  uniform float4   detail    : register(C50)
)
{
   ConnectData OUT;
   float3 position = IN.position.xyz + IN.posMorph * morph.x;
   OUT.hpos = mul(modelview, float4(position, 1.0));
   OUT.detail = IN.texCoord * detail.z;
   OUT.fade = saturate((length(eyePos.xyz - position) - detail.x) * detail.y);
   return OUT;
}
