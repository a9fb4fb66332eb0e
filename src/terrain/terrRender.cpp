#include "terrain/terrRender.h"

void TerrainRender::init() {}
void TerrainRender::shutdown() {}
