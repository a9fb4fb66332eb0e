// The shadow texture of a shape, depth form: red holds 1 - the depth along
// the light of the nearest surface (0, as cleared, where nothing stands),
// so that receivers can tell whether the shape lies before or behind them.
struct ConnectData
{
   float depth : TEXCOORD0;
};

float4 main( ConnectData IN ) : COLOR0
{
   return float4(1.0 - saturate(IN.depth), 0.0, 0.0, 0.0);
}
