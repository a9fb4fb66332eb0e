// The water surface with the planar reflection, pixel program: the two
// layers of ripples (four waves) bend the reflection's screen coordinate;
// the Fresnel term (bias c10.y, power c10.z) mixes the base colour (c6)
// towards the reflected scene, the more so the flatter the eye looks
// across the water.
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
              uniform sampler2D ripples    : register(S0),
              uniform sampler2D reflection : register(S1),
              uniform float4    baseColor  : register(C6),
              uniform float4    fresnel    : register(C10)
)
{
   Fragout OUT;
   float2 bend = tex2D(ripples, IN.waves01.xy).xy + tex2D(ripples, IN.waves23.xy).xy - 1.0;
   float2 screen = IN.screen.xy / IN.screen.w * 0.5 + 0.5;
   float4 reflected = tex2D(reflection, screen + bend * 0.01);
   float3 eye = normalize(IN.toEye);
   float amount = saturate(fresnel.y + (1.0 - fresnel.y) * pow(saturate(1.0 - abs(eye.z)), fresnel.z));
   OUT.col = float4(lerp(baseColor.rgb, reflected.rgb, amount), 1.0);
   return OUT;
}
