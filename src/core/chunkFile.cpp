#include "core/chunkFile.h"

void initChunkMappings() {}
