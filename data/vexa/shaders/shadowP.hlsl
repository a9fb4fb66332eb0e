// Shadow receivers, pixel program: multiplied into the scene (the blend
// takes the destination colour), so white leaves the ground as it is. A
// texel shades the ground when the shape's surface recorded there lies
// nearer the light than the ground (1 - red is its depth; the coverage form
// records 1, always nearer). The shadow fades over the last quarter of its
// reach; c3 is the shadow colour with its strength in alpha. Unshadowed
// pixels get alpha 0, which the alpha test drops. The shadow texture is a
// region of an atlas page: c4 scales and offsets the shadow's own
// coordinates to the page's, c5 keeps the sample inside the region.
struct ConnectData
{
   float2 shadowUV : TEXCOORD0;
   float  depth    : TEXCOORD1;
};

float4 main( ConnectData IN,
             uniform sampler2D shadowMap : register(S0),
             uniform float4    texel     : register(C0),
             uniform float4    colour    : register(C3),
             uniform float4    region    : register(C4),
             uniform float4    bounds    : register(C5)
) : COLOR0
{
   float2 inside = step(0.0, IN.shadowUV) * step(IN.shadowUV, 1.0);
   float2 uv = clamp(IN.shadowUV * region.xy + region.zw, bounds.xy, bounds.zw);
   float occluder = 1.0 - tex2D(shadowMap, uv).r;
   float shade = step(occluder, IN.depth) * inside.x * inside.y;
   shade *= saturate((1.0 - IN.depth) * 4.0);
   return float4(1.0 - shade * colour.rgb, shade);
}
