// The shadow texture of a shape, coverage form: red 1 where the shape
// stands between the light and the ground (c1 = (1, 0, 0, 0)); the target
// was cleared to 0.
struct ConnectData
{
   float depth : TEXCOORD0;
};

float4 main( ConnectData IN,
             uniform float4 occupied : register(C1)
) : COLOR0
{
   return occupied;
}
