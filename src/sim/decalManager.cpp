#include "sim/decalManager.h"

DecalManager* gDecalManager = nullptr;
