// The water surface seen from below, pixel program: the base colour (c6)
// lit by the ripples (unit 0), without a reflection.
struct ConnectData
{
   float4 screen  : TEXCOORD0;
   float4 waves01 : TEXCOORD1;
   float4 waves23 : TEXCOORD2;
   float3 toEye   : TEXCOORD3;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN,
              uniform sampler2D ripples   : register(S0),
              uniform float4    baseColor : register(C6)
)
{
   Fragout OUT;
   float shade = tex2D(ripples, IN.waves01.xy).z * 0.4 + 0.8;
   OUT.col = float4(baseColor.rgb * shade, 1.0);
   return OUT;
}
