// The streamed terrain's fog pass, pixel program: the scene's fog colour
// from its fog texture, as opaque as the fog is thick.
struct ConnectData
{
   float2 fog : TEXCOORD0;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN, uniform sampler2D fogTex : register(S0) )
{
   Fragout OUT;
   OUT.col = float4(tex2D(fogTex, float2(0.5, 0.5)).rgb, IN.fog.x);
   return OUT;
}
