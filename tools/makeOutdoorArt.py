"""The outdoor scene's pictures, drawn by makeArt.py (which calls draw) with
ImageMagick's `convert`: the sky box's faces, three cloud layers and the
water's ripple texture. Seeded, so every run draws the same pictures.

Files (PNG, below DATA-ROOT/vexa/client/outdoor/):
  sky_south, sky_east, sky_north, sky_west   256 x 256 side faces: deep blue at
                                             the top to pale blue at the horizon
  sky_top                                    256 x 256 the zenith's deep blue
  sky_bottom                                 256 x 256 a dark blue-grey
  cloud1, cloud2, cloud3                     256 x 256 white clouds, their
                                             density in the alpha (seeded plasma)
  ripple                                     256 x 256 the waves' normal map:
                                             red and green the slope around 0.5,
                                             blue the light (seeded plasma)
The sky's material list beside them (sky.dml) is shipped in data/."""
import os

SIDE_TOP = "#3d6fb8"
SIDE_HORIZON = "#b9d3ea"
ZENITH = "#2f5fa8"
BOTTOM = "#26303a"


def draw(root, convert):
    """Asks convert (makeArt.py's) for every picture of the outdoor scene."""
    folder = os.path.join(root, "vexa", "client", "outdoor")
    os.makedirs(folder, exist_ok=True)
    for side in ("south", "east", "north", "west"):
        convert("-size", "256x256", f"gradient:{SIDE_TOP}-{SIDE_HORIZON}",
                os.path.join(folder, f"sky_{side}.png"))
    convert("-size", "256x256", f"xc:{ZENITH}", os.path.join(folder, "sky_top.png"))
    convert("-size", "256x256", f"xc:{BOTTOM}", os.path.join(folder, "sky_bottom.png"))
    for layer, seed in ((1, 11), (2, 23), (3, 37)):
        convert("-seed", str(seed), "-size", "256x256", "plasma:grey50-grey50",
                "-colorspace", "Gray", "-blur", "0x3", "-level", "35%,75%",
                "(", "+clone", "-fill", "white", "-colorize", "100", ")",
                "+swap", "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-compose", "Over",
                os.path.join(folder, f"cloud{layer}.png"))
    convert("-seed", "59", "-size", "256x256", "plasma:grey50-grey50", "-blur", "0x2",
            "-channel", "B", "-evaluate", "set", "80%", "+channel",
            os.path.join(folder, "ripple.png"))
