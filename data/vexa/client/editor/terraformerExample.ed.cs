// An example terraformer script: rolling hills from fractal noise, smoothed
// and weathered, and three material masks over them (low ground, steep
// slopes, the rest). The terraformer pane's buttons run its steps; a modder
// copies it as the start of a generator of their own.
//
// Registers: 0 the heights (0..1 after the last step), 1 the low ground's
// mask, 2 the slopes' mask, 3 the rest's mask, 4 and 5 working masks.
// Heights and masks go into the terrain block named "Terrain" (the
// terraformer's target); previews work on any mission.

// A fixed seed for the noise; empty takes a new one at every run.
$TerraformerExample::Seed = "";
// The block (256 squares of 8 units), the lowest ground, the heights' range
// and the water's level (a fraction of the range).
$TerraformerExample::Info = "256 8 20 240 0.2";
// The noise: lattice interval, roughness and detail.
$TerraformerExample::Noise = "4 0.5 Normal";
// The materials of the three masks, in slot order.
$TerraformerExample::Materials = "vexa/data/missions/glade_sand.png " @
                                 "vexa/data/missions/glade_rock.png " @
                                 "vexa/data/missions/glade_ground.png";

// The terraformer the example works with, made at its first use.
function terraformerExample()
{
   if (!isObject(TerraformerExampleTool))
   {
      new Terraformer(TerraformerExampleTool);
      %info = $TerraformerExample::Info;
      TerraformerExampleTool.setTerrainInfo(getWord(%info, 0), getWord(%info, 1), getWord(%info, 2),
                                            getWord(%info, 3), getWord(%info, 4));
   }
   return TerraformerExampleTool;
}

// The hills into register 0: noise, two gentle smoothing passes, some
// thermal weathering, then scaled to 0..1. Returns the seed it used.
function terraformerExampleHeights(%tf)
{
   %seed = $TerraformerExample::Seed;
   if (%seed $= "")
      %seed = %tf.generateSeed();
   %noise = $TerraformerExample::Noise;
   %tf.fBm(0, getWord(%noise, 0), getWord(%noise, 1), getWord(%noise, 2), %seed);
   %tf.smooth(0, 0, 0.5, 2);
   %tf.erodeThermal(0, 0, 30, 40, 3);
   %tf.scale(0, 0, 0, 1);
   return %seed;
}

// The masks of register 0's hills: the low ground below a third of the
// range and not under water, the slopes, and what neither covers.
function terraformerExampleMasks(%tf)
{
   %tf.maskHeight(0, 4, "1 1 0.6 0 0 0 0 0 0 0", false, 0);
   %tf.maskWater(0, 5, false, 0);
   %tf.filter(5, 5, "1 0");
   %tf.mergeMasks("4 5", 1);
   %tf.maskSlope(0, 2, "0 0.2 0.8 1 1", false, 0);
   %tf.filter(1, 4, "1 0");
   %tf.filter(2, 5, "1 0");
   %tf.mergeMasks("4 5", 3);
}

// The heights and the masks' materials into the terrain named "Terrain".
function terraformerExampleApply(%tf)
{
   if (!%tf.setTerrain(0))
      return false;
   terraformerExampleMasks(%tf);
   return %tf.setMaterials("1 2 3", $TerraformerExample::Materials);
}
