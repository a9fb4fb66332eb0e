// The first-generation chunk terrain, vertex program. A vertex is x, y
// (-1..1 over its chunk), height and morph delta (world units): c45 places
// the chunk (centre x, y, half extent), c46.x moves the height towards the
// coarser level's by the delta; c44 maps the object's x, y into the bound
// tile (x * c44.z + c44.xy, 0..1 over the tile's chunk).
struct VertData
{
   float3 position : POSITION;
   float2 texCoord : TEXCOORD0;
};

struct ConnectData
{
   float4 hpos : POSITION;
   float2 tile : TEXCOORD0;
};

ConnectData main( VertData IN,
                  uniform float4x4 modelview : register(C0),
                  uniform float4   tile      : register(C44),
                  uniform float4   chunk     : register(C45),
                  uniform float4   morph     : register(C46)
)
{
   ConnectData OUT;
   float2 xy = chunk.xy + IN.position.xy * chunk.z;
   float height = IN.position.z + IN.texCoord.x * morph.x;
   OUT.hpos = mul(modelview, float4(xy, height, 1.0));
   OUT.tile = xy * tile.z + tile.xy;
   return OUT;
}
