// The glow buffer's blur, pixel program: four taps of one side of the
// kernel, the farthest weighed least (weights in c0, x for tap 0).
struct ConnectData
{
   float2 tap0 : TEXCOORD0;
   float2 tap1 : TEXCOORD1;
   float2 tap2 : TEXCOORD2;
   float2 tap3 : TEXCOORD3;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN,
              uniform sampler2D source0 : register(S0),
              uniform sampler2D source1 : register(S1),
              uniform sampler2D source2 : register(S2),
              uniform sampler2D source3 : register(S3),
              uniform float4    weights : register(C0)
)
{
   Fragout OUT;
   OUT.col = tex2D(source0, IN.tap0) * weights.x;
   OUT.col += tex2D(source1, IN.tap1) * weights.y;
   OUT.col += tex2D(source2, IN.tap2) * weights.z;
   OUT.col += tex2D(source3, IN.tap3) * weights.w;
   return OUT;
}
