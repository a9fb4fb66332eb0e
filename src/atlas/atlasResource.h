// AtlasResource: the older streamed terrain chunk file (".chu").
#pragma once

#include "core/resManager.h"

ResourceInstance* constructAtlasChunkResource(Stream& stream);
