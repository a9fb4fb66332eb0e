// Precipitation drops and splashes, vertex program: the quad's corner to the
// screen, its texture cell, and the colour faded with the distance from the
// camera: whole up to fadeDist, gone at fadeDistEnd (no fade when
// fadeDistEnd is not beyond fadeDist).
struct VertData
{
   float4 position : POSITION;
   float2 texCoord : TEXCOORD0;
};

struct ConnectData
{
   float4 hpos     : POSITION;
   float2 texCoord : TEXCOORD0;
   float4 colour   : COLOR0;
};

ConnectData main( VertData IN,
                  uniform float4x4 modelview : register(C0),
                  uniform float4   fadeData  : register(C4),
                  uniform float4   eyePos    : register(C5),
                  uniform float4   tint      : register(C6)
)
{
   ConnectData OUT;
   float4 position = float4(IN.position.xyz, 1.0);
   OUT.hpos = mul(modelview, position);
   OUT.texCoord = IN.texCoord;
   float span = fadeData.y - fadeData.x;
   float dist = length(IN.position.xyz - eyePos.xyz);
   float fade = span > 0.0 ? saturate((fadeData.y - dist) / span) : 1.0;
   OUT.colour = float4(tint.rgb, tint.a * fade);
   return OUT;
}
