// The streamed terrain in the real client: it hosts a mission itself (a
// local connection to its own server) whose ground is the generated test
// terrain (an AtlasInstance2 over "unique.atlas": 256 x 256 units, its
// colour image red, green, blue and yellow by quadrant), and looks straight
// down on the terrain's centre (atlasView.cs). Two screenshots: "colour" as
// drawn, then "levels" with the clip levels' debug colours. checkShot.py
// reads their pixels.

exec("./atlasView.cs");

function OnStart()
{
   showAtlasTerrain("atlastest", "vexa/data/terrains/atlasTest/unique.atlas",
                    "vexa/data/terrains/atlasTest/detail.png");
}
