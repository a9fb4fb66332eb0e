// Shadow receivers, vertex program. Positions come in the light's space at
// the shape (x and z across the shadow, y along the light); c0-c3 take them
// to the screen. The shadow texture's coordinate is x and z over the
// radius d (c8.z = 1 / d), the depth (y + d) / (2d + projection distance)
// (c8.x = d + projection distance, c8.y = d), less the bias (c10.x + c10.y).
struct VertData
{
   float4 position : POSITION;
   float4 color    : COLOR0;
   float2 normalXZ : TEXCOORD0;
};

struct ConnectData
{
   float4 hpos     : POSITION;
   float2 shadowUV : TEXCOORD0;
   float  depth    : TEXCOORD1;
};

ConnectData main( VertData IN,
                  uniform float4x4 modelview : register(C0),
                  uniform float4   box       : register(C8),
                  uniform float4   bias      : register(C10)
)
{
   ConnectData OUT;
   OUT.hpos = mul(modelview, float4(IN.position.xyz, 1.0));
   OUT.shadowUV = IN.position.xz * box.z * 0.5 + 0.5;
   OUT.depth = (IN.position.y + box.y) / (box.x + box.y) - bias.x - bias.y;
   return OUT;
}
