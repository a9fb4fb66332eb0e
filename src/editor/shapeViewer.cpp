#include "editor/shapeViewer.h"

void registerShapeViewerFunctions() {}
