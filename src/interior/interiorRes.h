// InteriorResource: a brush-built building read from a ".dif" file.
#pragma once

#include "core/resManager.h"

ResourceInstance* constructInteriorDIF(Stream& stream);
