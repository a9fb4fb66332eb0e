// AtlasFile: the streamed terrain file (".atlas").
#pragma once

#include "core/resManager.h"

ResourceInstance* constructAtlasFileResource(Stream& stream);
