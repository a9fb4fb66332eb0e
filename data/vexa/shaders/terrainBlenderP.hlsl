// The terrain blender, pixel program: one group of four materials. Each
// material's texture is weighted by its channel of the opacity map (x for
// the first), the four are added and the sum is lit by the light map.
// Groups add up in the target.
struct ConnectData
{
   float2 texCoord : TEXCOORD0;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN,
              uniform sampler2D opacity  : register(S0),
              uniform sampler2D source0  : register(S1),
              uniform sampler2D source1  : register(S2),
              uniform sampler2D source2  : register(S3),
              uniform sampler2D source3  : register(S4),
              uniform sampler2D lightMap : register(S5)
)
{
   Fragout OUT;
   float4 weights = tex2D(opacity, IN.texCoord);
   float4 colour = tex2D(source0, IN.texCoord) * weights.x;
   colour += tex2D(source1, IN.texCoord) * weights.y;
   colour += tex2D(source2, IN.texCoord) * weights.z;
   colour += tex2D(source3, IN.texCoord) * weights.w;
   OUT.col = float4(colour.rgb * tex2D(lightMap, IN.texCoord).rgb, 1.0);
   return OUT;
}
