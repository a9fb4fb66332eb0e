// The terrain tools in the real client, from sources to a terrain on
// screen: a raw heightfield becomes a chunk file (generateChunkFileFromRaw16,
// depth 5), which importOldAtlasCHU turns into a geometry file; a large
// JPEG becomes a texture file (atlasGenerateTextureTOCFromLargeJPEG); and
// atlasGenerateUniqueTerrain joins them. A hosted mission then shows the
// result through an AtlasInstance2 (256 x 256 units) and looks straight
// down on its centre (atlasView.cs), as the streamed terrain's own test
// does: the JPEG's rows run along x and its columns along y, so its
// quadrants fall red bottom-left, green bottom-right, blue top-left and
// yellow top-right. Two screenshots, "colour" and "levels" (the clip
// levels' debug colours), for checkShot.py.

exec("./atlasView.cs");

function makeTerrain()
{
   %dir = "atlastooltest/terrain/";
   generateChunkFileFromRaw16(%dir @ "hills.raw", 513, 0.5, 0.03125, %dir @ "hills.chu", 0.25, 5);
   echo("check chunk file written " @ isFile(%dir @ "hills.chu"));
   importOldAtlasCHU(%dir @ "hills.chu", %dir @ "geometry.atlas");
   echo("check geometry file written " @ isFile(%dir @ "geometry.atlas"));
   atlasGenerateTextureTOCFromLargeJPEG(%dir @ "picture.jpg", 4, %dir @ "texture.atlas");
   echo("check texture file written " @ isFile(%dir @ "texture.atlas"));
   %joined = atlasGenerateUniqueTerrain(%dir @ "hills.atlas", %dir @ "geometry.atlas",
                                        %dir @ "texture.atlas");
   echo("check terrain joined " @ %joined);
}

function OnStart()
{
   makeTerrain();
   showAtlasTerrain("atlastooltest", "atlastooltest/terrain/hills.atlas", "atlastooltest/terrain/detail.png");
}
