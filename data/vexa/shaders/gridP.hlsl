// The model viewer's ground square, pixel program: the ground texture as
// it is, opaque.
struct ConnectData
{
   float2 texCoord : TEXCOORD0;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN,
              uniform sampler2D groundMap : register(S0)
)
{
   Fragout OUT;
   OUT.col = float4(tex2D(groundMap, IN.texCoord).rgb, 1.0);
   return OUT;
}
