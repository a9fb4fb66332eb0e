// The dynamic-range chain's reduction, pixel program: the average of the
// 4 x 4 texels of the previous level around this one (c0: the previous
// level's texel step). Red, green and blue carry the bright pass, alpha the
// brightness.
struct ConnectData
{
   float2 texCoord : TEXCOORD0;
};

float4 main( ConnectData IN,
             uniform sampler2D source    : register(S0),
             uniform float4    texelStep : register(C0)
) : COLOR0
{
   float4 sum = float4(0, 0, 0, 0);
   for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
         sum += tex2D(source, IN.texCoord + (float2(x, y) - 1.5) * texelStep.xy);
   float4 average = sum / 16.0;
   return average;
}
