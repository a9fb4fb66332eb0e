// The dynamic-range composite without tone adaptation, pixel program: the
// scene (S3) at the fixed exposure target x 1 / target (c0.z x c0.w), plus
// the bloom (S1), through the tone or gray map (S5).
struct ConnectData
{
   float2 texCoord : TEXCOORD0;
};

float4 main( ConnectData IN,
             uniform sampler2D averageLevel : register(S0),
             uniform sampler2D bloom        : register(S1),
             uniform sampler2D scene        : register(S3),
             uniform sampler2D toneMap      : register(S5),
             uniform float4    range        : register(C0)
) : COLOR0
{
   float exposure = range.z * range.w;
   float3 colour = tex2D(scene, IN.texCoord).rgb * exposure + tex2D(bloom, IN.texCoord).rgb;
   return float4(tex2D(toneMap, float2(colour.r, 0.5)).r, tex2D(toneMap, float2(colour.g, 0.5)).r,
                 tex2D(toneMap, float2(colour.b, 0.5)).r, 1.0);
}
