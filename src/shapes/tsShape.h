// TSShape: a 3D shape read from a ".dts" file.
#pragma once

#include "core/resManager.h"

ResourceInstance* constructTSShape(Stream& stream);
