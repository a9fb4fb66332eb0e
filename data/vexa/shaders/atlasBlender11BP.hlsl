// The streamed terrain's blended image cache in two passes, the second
// pixel program: two source images (stages 2 and 3) weighted by the z
// and w channels of the opacity texel, shaded by the shadow texel; the
// passes add up in the level texture.
struct ConnectData
{
   float2 opacity : TEXCOORD0;
   float2 shadow  : TEXCOORD1;
   float2 source  : TEXCOORD2;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN,
              uniform sampler2D opacity : register(S0),
              uniform sampler2D shadow  : register(S1),
              uniform sampler2D sourceA : register(S2),
              uniform sampler2D sourceB : register(S3)
)
{
   Fragout OUT;
   float4 weights = tex2D(opacity, IN.opacity);
   float3 colour = tex2D(sourceA, IN.source).rgb * weights.z + tex2D(sourceB, IN.source).rgb * weights.w;
   OUT.col = float4(colour * tex2D(shadow, IN.shadow).rgb, 1.0);
   return OUT;
}
