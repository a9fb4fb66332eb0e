// The radial fog mesh over the water, vertex program: the mesh point to the
// screen; its distance from the camera's foot (the mesh's centre) for the
// fog texture's column.
struct VertData
{
   float4 position : POSITION;
};

struct ConnectData
{
   float4 hpos   : POSITION;
   float2 fogCoord : TEXCOORD0;
};

ConnectData main( VertData IN,
                  uniform float4x4 modelview : register(C0),
                  uniform float4   fogData   : register(C22)
)
{
   ConnectData OUT;
   float4 position = float4(IN.position.xyz, 1.0);
   OUT.hpos = mul(modelview, position);
   // fogData: height offset, inverse height range, inverse visible distance;
   // the fog texture's column 0 is the far end.
   OUT.fogCoord = float2(1.0 - length(position.xy) * fogData.z, 0.5);
   return OUT;
}
