// The foliage billboards, pixel program: the billboard texture lit by the
// vertex brightness, its alpha scaled by the fade texel (red) of the
// camera distance and by the ground alpha.
struct ConnectData
{
   float4 colour    : COLOR0;
   float2 texCoord  : TEXCOORD0;
   float2 fadeCoord : TEXCOORD1;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN,
              uniform sampler2D diffuseMap : register(S0),
              uniform sampler2D fadeMap    : register(S1),
              uniform float4    groundAlpha : register(C1)
)
{
   Fragout OUT;
   float4 texel = tex2D(diffuseMap, IN.texCoord);
   float fade = tex2D(fadeMap, IN.fadeCoord).r;
   OUT.col = float4(texel.rgb * IN.colour.rgb, texel.a * fade * groundAlpha.x);
   return OUT;
}
