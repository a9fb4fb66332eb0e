// The streamed terrain's clip-map pass, vertex program: the chunk's point
// (moved toward its coarser shape by the morph, c49.x) to the screen, and
// for each clip level used (c50 on, coarsest first: centre s x scale,
// centre t x scale, scale) the level texture's coordinate (s, t) x scale
// and the point's offset from the level's window centre, in level widths.
struct VertData
{
   float4 position : POSITION;
   float3 normal   : NORMAL;
   float2 texCoord : TEXCOORD0;
   float2 texMorph : TEXCOORD1;
   float3 posMorph : TEXCOORD2;
};

struct ConnectData
{
   float4 hpos   : POSITION;
   float4 level0 : TEXCOORD0;
   float4 level1 : TEXCOORD1;
   float4 level2 : TEXCOORD2;
   float4 level3 : TEXCOORD3;
};

float4 levelCoord(float2 st, float4 level)
{
   float2 uv = st * level.z;
   return float4(uv, uv - level.xy);
}

ConnectData main( VertData IN,
                  uniform float4x4 modelview : register(C0),
                  uniform float4   morph     : register(C49),
                  uniform float4   clip0     : register(C50),
                  uniform float4   clip1     : register(C51),
                  uniform float4   clip2     : register(C52),
                  uniform float4   clip3     : register(C53)
)
{
   ConnectData OUT;
   float3 position = IN.position.xyz + IN.posMorph * morph.x;
   OUT.hpos = mul(modelview, float4(position, 1.0));
   OUT.level0 = levelCoord(IN.texCoord, clip0);
   OUT.level1 = levelCoord(IN.texCoord, clip1);
   OUT.level2 = levelCoord(IN.texCoord, clip2);
   OUT.level3 = levelCoord(IN.texCoord, clip3);
   return OUT;
}
