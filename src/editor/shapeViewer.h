// The shape viewer's script functions.
#pragma once

void registerShapeViewerFunctions();
