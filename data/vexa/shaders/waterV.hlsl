// The water surface, vertex program: the grid point (object space, z = 0)
// to the screen; the four waves as two layers of ripples, each layer's
// texture coordinate the sum of two waves' (the point at the wave's scale
// moved along its direction by speed x time), so that the pixel program
// samples the ripples twice, not four times; the screen position for the
// reflection; the way to the eye for the Fresnel term.
struct VertData
{
   float4 position : POSITION;
};

struct ConnectData
{
   float4 hpos    : POSITION;
   float4 screen  : TEXCOORD0;
   float4 waves01 : TEXCOORD1;
   float4 waves23 : TEXCOORD2;
   float3 toEye   : TEXCOORD3;
};

ConnectData main( VertData IN,
                  uniform float4x4 modelview  : register(C0),
                  uniform float4   eyePos     : register(C20),
                  uniform float4   waveDir0   : register(C50),
                  uniform float4   waveDir1   : register(C51),
                  uniform float4   waveDir2   : register(C52),
                  uniform float4   waveDir3   : register(C53),
                  uniform float4   waveTime   : register(C54),
                  uniform float4   waveScale0 : register(C55),
                  uniform float4   waveScale1 : register(C56),
                  uniform float4   waveScale2 : register(C57),
                  uniform float4   waveScale3 : register(C58)
)
{
   ConnectData OUT;
   float4 position = float4(IN.position.xyz, 1.0);
   OUT.hpos = mul(modelview, position);
   OUT.screen = OUT.hpos;
   OUT.waves01.xy = position.xy * (waveScale0.xy + waveScale1.xy) + waveDir0.xy * waveTime.x +
                    waveDir1.xy * waveTime.y;
   OUT.waves01.zw = float2(0.0, 0.0);
   OUT.waves23.xy = position.xy * (waveScale2.xy + waveScale3.xy) + waveDir2.xy * waveTime.z +
                    waveDir3.xy * waveTime.w;
   OUT.waves23.zw = float2(0.0, 0.0);
   OUT.toEye = eyePos.xyz - position.xyz;
   return OUT;
}
