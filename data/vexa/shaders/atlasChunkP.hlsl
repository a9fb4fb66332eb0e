// The first-generation chunk terrain, pixel program: the chunk's tile (or
// its nearest textured ancestor's) as it is.
struct ConnectData
{
   float2 tile : TEXCOORD0;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN, uniform sampler2D tileTex : register(S0) )
{
   Fragout OUT;
   OUT.col = float4(tex2D(tileTex, IN.tile).rgb, 1.0);
   return OUT;
}
