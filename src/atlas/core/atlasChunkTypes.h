// The three chunk types the resource TOCs hold, by name: geometry, texture
// and configuration. Each names its sentinels:
//
//   chunk             head        (on disk)  tail        (on disk)  base fields first
//   AtlasGeomChunk    0x68636761  agch       0x74636761  agct       yes
//   AtlasTexChunk     0x48786554  TexH       0x54786554  TexT       no
//   AtlasConfigChunk  0x48676643  CfgH       0x54676643  CfgT       yes
#pragma once

#include "atlas/resource/atlasConfigChunk.h"
#include "atlas/resource/atlasGeomChunk.h"
#include "atlas/resource/atlasTexChunk.h"
