// The materials of the shape viewer's sample shapes (tools/makeViewerShapes.py
// draws the shapes and their pictures). The viewer runs this file before it
// loads a shape of this folder. The red bar shines by its own light, so that
// it reads the same under any of the viewer's light colours.
if (!isObject(ViewerRedBoxMaterial))
   new Material(ViewerRedBoxMaterial)
   {
      mapTo = "redbox.png";
      baseTex[0] = "vexa/data/shapes/viewer/redbox";
      emissive[0] = true;
   };
