// The foliage billboards, vertex program. Each corner stands at its base
// point, moved sideways (facing the camera about the vertical) by its x
// offset and up by its height; the top corners sway about their rest place;
// the brightness follows the light cycle, and the distance to the camera
// picks the texel of the fade texture.
struct VertData
{
   float3 position : POSITION;  // the billboard's base point
   float3 corner   : NORMAL;    // x offset, light phase, height
   float2 texCoord : TEXCOORD0;
   float2 sway     : TEXCOORD1; // sway rate / common rate, 1 at the top
};

struct ConnectData
{
   float4 hpos     : POSITION;
   float4 colour   : COLOR0;
   float2 texCoord : TEXCOORD0;
   float2 fadeCoord : TEXCOORD1;
};

ConnectData main( VertData IN,
                  uniform float4x4 projection : register(C0),
                  uniform float4x4 world      : register(C4),
                  uniform float4   times      : register(C8),  // sway time, sway rate, light time, light rate
                  uniform float4   swayMags   : register(C9),  // side, front
                  uniform float4   light      : register(C11), // light time, light rate
                  uniform float4   amplitude  : register(C12),
                  uniform float4   middle     : register(C13),
                  uniform float4   fadeRange  : register(C14),
                  uniform float4   camera     : register(C15)
)
{
   ConnectData OUT;
   float3 toCamera = camera.xyz - IN.position;
   float2 flat = toCamera.xy;
   float flatLength = max(length(flat), 0.0001);
   float3 forward = float3(flat / flatLength, 0.0);
   float3 side = float3(-forward.y, forward.x, 0.0);

   float swayAngle = times.x * IN.sway.x;
   float3 sway = (side * sin(swayAngle) * swayMags.x + forward * cos(swayAngle) * swayMags.y) * IN.sway.y;

   float3 place = IN.position + side * IN.corner.x + float3(0.0, 0.0, IN.corner.z) + sway;
   OUT.hpos = mul(projection, mul(world, float4(place, 1.0)));

   float brightness = 1.0;
   if (light.y > 0.0)
      brightness = middle.x + amplitude.x * sin(light.x + IN.corner.y);
   OUT.colour = float4(brightness, brightness, brightness, 1.0);
   OUT.texCoord = IN.texCoord;
   OUT.fadeCoord = float2(saturate(length(toCamera) / max(fadeRange.x, 0.0001)), 0.5);
   return OUT;
}
