// The dynamic-range chain's last reduction, pixel program: the average
// brightness of the 4 x 4 texels in red, green and blue, with the share c3.x
// as alpha: blended over the last frame's texel, it moves that part of the
// way toward the new average.
struct ConnectData
{
   float2 texCoord : TEXCOORD0;
};

float4 main( ConnectData IN,
             uniform sampler2D source    : register(S0),
             uniform float4    texelStep : register(C0),
             uniform float4    blend     : register(C3)
) : COLOR0
{
   float4 sum = float4(0, 0, 0, 0);
   for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
         sum += tex2D(source, IN.texCoord + (float2(x, y) - 1.5) * texelStep.xy);
   float4 average = sum / 16.0;
   return float4(average.aaa, blend.x);
}
