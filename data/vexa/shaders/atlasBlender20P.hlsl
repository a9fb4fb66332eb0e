// The streamed terrain's blended image cache in one pass, pixel program:
// each source image weighted by its channel of the opacity texel (red for
// the first), the sum shaded by the shadow texel.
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
              uniform sampler2D source0 : register(S2),
              uniform sampler2D source1 : register(S3),
              uniform sampler2D source2 : register(S4),
              uniform sampler2D source3 : register(S5)
)
{
   Fragout OUT;
   float4 weights = tex2D(opacity, IN.opacity);
   float3 colour = tex2D(source0, IN.source).rgb * weights.x;
   colour += tex2D(source1, IN.source).rgb * weights.y;
   colour += tex2D(source2, IN.source).rgb * weights.z;
   colour += tex2D(source3, IN.source).rgb * weights.w;
   OUT.col = float4(colour * tex2D(shadow, IN.shadow).rgb, 1.0);
   return OUT;
}
