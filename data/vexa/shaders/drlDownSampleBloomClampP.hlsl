// The dynamic-range chain's first reduction, pixel program: the 4 x 4
// average of the scene; red, green and blue become its bright pass (what
// lies above the cut-off c1, times the amount c2), alpha its brightness
// through the view map (S1).
struct ConnectData
{
   float2 texCoord : TEXCOORD0;
};

float4 main( ConnectData IN,
             uniform sampler2D source    : register(S0),
             uniform sampler2D viewMap   : register(S1),
             uniform float4    texelStep : register(C0),
             uniform float4    cutOff    : register(C1),
             uniform float4    amount    : register(C2)
) : COLOR0
{
   float4 sum = float4(0, 0, 0, 0);
   for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
         sum += tex2D(source, IN.texCoord + (float2(x, y) - 1.5) * texelStep.xy);
   float4 average = sum / 16.0;
   float brightness = dot(average.rgb, float3(0.299, 0.587, 0.114));
   float3 bright = max(average.rgb - cutOff.rgb, float3(0, 0, 0)) * amount.rgb;
   return float4(bright, tex2D(viewMap, float2(brightness, 0.5)).r);
}
