// The streamed terrain's blended image cache, vertex program: the quad's
// corners in pixels of the level texture (c0: projection x world) and its
// three coordinate pairs: opacity scratch, shadow scratch, source images.
struct VertData
{
   float4 position : POSITION;
   float2 opacity  : TEXCOORD0;
   float2 shadow   : TEXCOORD1;
   float2 source   : TEXCOORD2;
};

struct ConnectData
{
   float4 hpos    : POSITION;
   float2 opacity : TEXCOORD0;
   float2 shadow  : TEXCOORD1;
   float2 source  : TEXCOORD2;
};

ConnectData main( VertData IN, uniform float4x4 modelview : register(C0) )
{
   ConnectData OUT;
   OUT.hpos = mul(modelview, float4(IN.position.xyz, 1.0));
   OUT.opacity = IN.opacity;
   OUT.shadow = IN.shadow;
   OUT.source = IN.source;
   return OUT;
}
