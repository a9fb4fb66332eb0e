// TerrainFile: a terrain block read from a ".ter" file.
#pragma once

#include "core/resManager.h"

ResourceInstance* constructTerrainFile(Stream& stream);
