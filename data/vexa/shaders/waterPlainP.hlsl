// The water surface without a reflection, pixel program: the base colour
// (c6) shaded by the animated bump texture (unit 0), brighter where the eye
// looks across the water (Fresnel bias c10.y, power c10.z).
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
              uniform sampler2D bumps     : register(S0),
              uniform float4    baseColor : register(C6),
              uniform float4    fresnel   : register(C10)
)
{
   Fragout OUT;
   float shade = tex2D(bumps, IN.waves01.xy).z * 0.5 + 0.75;
   float3 eye = normalize(IN.toEye);
   float amount = saturate(fresnel.y + (1.0 - fresnel.y) * pow(saturate(1.0 - abs(eye.z)), fresnel.z));
   OUT.col = float4(baseColor.rgb * shade + amount * 0.25, 1.0);
   return OUT;
}
