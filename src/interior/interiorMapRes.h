// InteriorMapResource: a brush file (".map") read as an interior.
#pragma once

#include "core/resManager.h"

ResourceInstance* constructInteriorMAP(Stream& stream);
