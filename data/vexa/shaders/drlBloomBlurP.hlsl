// The dynamic-range chain's bloom, pixel program: a 4 x 4 blur of the bright
// pass (c0: the texel step), strengthened by the seed amount c1. The taps lie
// on the borders between texels, two texels apart, so the blur stays centred.
struct ConnectData
{
   float2 texCoord : TEXCOORD0;
};

float4 main( ConnectData IN,
             uniform sampler2D source    : register(S0),
             uniform float4    texelStep : register(C0),
             uniform float4    seed      : register(C1)
) : COLOR0
{
   float4 sum = float4(0, 0, 0, 0);
   for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
         sum += tex2D(source, IN.texCoord + (float2(x, y) - 1.5) * 2.0 * texelStep.xy);
   float4 average = sum / 16.0;
   return float4(average.rgb * (1.0 + seed.x), 1.0);
}
