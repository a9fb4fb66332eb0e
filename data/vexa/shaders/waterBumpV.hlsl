// The water's animated bump texture, vertex program: the quad over the
// 256 x 256 target comes in clip space; its texture coordinate moves by the
// time (c54.x) in two directions for the two layers of ripples.
struct VertData
{
   float4 position : POSITION;
   float2 texCoord : TEXCOORD0;
};

struct ConnectData
{
   float4 hpos   : POSITION;
   float4 layers : TEXCOORD0;
};

ConnectData main( VertData IN,
                  uniform float4x4 modelview : register(C0),
                  uniform float4   time      : register(C54)
)
{
   ConnectData OUT;
   OUT.hpos = mul(modelview, IN.position);
   OUT.layers.xy = IN.texCoord + float2(time.x, time.x * 0.5);
   OUT.layers.zw = IN.texCoord * 2.0 - float2(time.x * 0.7, time.x);
   return OUT;
}
