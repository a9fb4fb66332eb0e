// The streamed terrain's detail pass, pixel program: the blend doubles the
// product with what is drawn, so mid grey leaves the colour as it is; the
// detail fades to mid grey with distance.
struct ConnectData
{
   float2 detail : TEXCOORD0;
   float  fade   : TEXCOORD1;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN, uniform sampler2D detailTex : register(S0) )
{
   Fragout OUT;
   float3 colour = lerp(tex2D(detailTex, IN.detail).rgb, float3(0.5, 0.5, 0.5), IN.fade);
   OUT.col = float4(colour, 1.0);
   return OUT;
}
