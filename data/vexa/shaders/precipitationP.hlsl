// Precipitation drops and splashes, pixel program: the texture's cell
// modulated by the faded colour.
struct ConnectData
{
   float2 texCoord : TEXCOORD0;
   float4 colour   : COLOR0;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN,
              uniform sampler2D cellMap : register(S0)
)
{
   Fragout OUT;
   OUT.col = tex2D(cellMap, IN.texCoord) * IN.colour;
   return OUT;
}
