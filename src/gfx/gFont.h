// GFont: a font whose glyphs are rasterised into texture sheets; ".uft" files cache it.
#pragma once

#include "core/resManager.h"

ResourceInstance* constructNewFont(Stream& stream);
