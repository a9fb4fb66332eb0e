// The streamed terrain's clip-map pass with 2 levels, pixel program: stage
// 0 holds the coarsest level (always the whole of the chunk), each later
// stage a finer one; the finest level whose window holds the point gives the
// colour (the level textures repeat, so their coordinates wrap).
struct ConnectData
{
   float4 level0 : TEXCOORD0;
   float4 level1 : TEXCOORD1;
   float4 level2 : TEXCOORD2;
   float4 level3 : TEXCOORD3;
};

struct Fragout
{
   float4 col : COLOR0;
};

// A point within the window, a few texels inside its edge (filtering
// there reads no texel across it).
bool inside(float4 level)
{
   float2 d = abs(level.zw);
   return max(d.x, d.y) < 0.47;
}

Fragout main( ConnectData IN,
              uniform sampler2D level0Tex : register(S0),
              uniform sampler2D level1Tex : register(S1)
)
{
   Fragout OUT;
   float4 colour = tex2D(level0Tex, IN.level0.xy);
   if (inside(IN.level1))
      colour = tex2D(level1Tex, IN.level1.xy);
   OUT.col = float4(colour.rgb, 1.0);
   return OUT;
}
