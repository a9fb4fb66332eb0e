#include "gfx/materials/material.h"

void Material::updateTime() {}
