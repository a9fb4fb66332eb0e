// The old ".gf2" font files.
#pragma once

#include "core/resManager.h"

ResourceInstance* constructFont(Stream& stream);
