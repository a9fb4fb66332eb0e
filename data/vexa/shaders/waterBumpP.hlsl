// The water's animated bump texture, pixel program: two layers of the
// ripple texture (unit 0) averaged.
struct ConnectData
{
   float4 layers : TEXCOORD0;
};

struct Fragout
{
   float4 col : COLOR0;
};

Fragout main( ConnectData IN,
              uniform sampler2D ripples : register(S0)
)
{
   Fragout OUT;
   OUT.col = (tex2D(ripples, IN.layers.xy) + tex2D(ripples, IN.layers.zw)) * 0.5;
   return OUT;
}
