// Chunk files (".chunk"): trees of four-character-coded chunk objects.
#pragma once

// Maps chunk codes to their classes and registers ".chunk" (game start-up).
void initChunkMappings();
