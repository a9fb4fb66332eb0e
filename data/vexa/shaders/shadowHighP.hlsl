// Shadow receivers, pixel program of the finest quality: as shadowP.hlsl,
// with four taps around the texel (c0.xy apart, in the atlas page's
// coordinates) averaged, which softens the shadow's edge; c4 and c5 place
// the taps on the shadow's region of the page, as there.
struct ConnectData
{
   float2 shadowUV : TEXCOORD0;
   float  depth    : TEXCOORD1;
};

float tap(sampler2D shadowMap, float2 uv, float4 bounds, float depth)
{
   float occluder = 1.0 - tex2D(shadowMap, clamp(uv, bounds.xy, bounds.zw)).r;
   return step(occluder, depth);
}

float4 main( ConnectData IN,
             uniform sampler2D shadowMap : register(S0),
             uniform float4    texel     : register(C0),
             uniform float4    colour    : register(C3),
             uniform float4    region    : register(C4),
             uniform float4    bounds    : register(C5)
) : COLOR0
{
   float2 inside = step(0.0, IN.shadowUV) * step(IN.shadowUV, 1.0);
   float2 uv = IN.shadowUV * region.xy + region.zw;
   float2 o = texel.xy * 0.5;
   float shade = tap(shadowMap, uv + float2(-o.x, -o.y), bounds, IN.depth) +
                 tap(shadowMap, uv + float2(o.x, -o.y), bounds, IN.depth) +
                 tap(shadowMap, uv + float2(-o.x, o.y), bounds, IN.depth) +
                 tap(shadowMap, uv + float2(o.x, o.y), bounds, IN.depth);
   shade *= 0.25 * inside.x * inside.y * saturate((1.0 - IN.depth) * 4.0);
   return float4(1.0 - shade * colour.rgb, shade);
}
