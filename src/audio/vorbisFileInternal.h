// The state block of OggVorbisFile, shared by its opening and reading part
// (vorbisFile.cpp) and its seeking part (vorbisFileSeek.cpp). Only those two
// include it.
//
// Offsets are byte positions in the stream. `offset` is the position of the
// sync layer's next unread byte: it advances by the pages taken out and the
// garbage skipped, and jumps with every seek.
//
// A chained file is a run of links, each one logical Vorbis stream:
//
//   offsets[0]     dataOffsets[0]          offsets[1]   dataOffsets[1]   offsets[2] = end
//   | headers of 0 | audio pages of 0 ... | headers 1  | audio 1 ...    |
//
// Link n's samples are numbered from linkStarts[n] = the sum of the lengths
// of links 0..n-1. A link whose headers are broken has dataOffsets[n] = -1
// and length 0; its pages are skipped.
#pragma once

#include "audio/vorbisFile.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <vector>

struct OggVorbisFile::State
{
   enum ReadyState : S32
   {
      NotOpen = 0,
      PartOpen = 1, // the first headers are read
      Opened = 2,   // the links are known; no link is being decoded
      StreamSet = 3, // the packet layer follows the current link's pages
      InitSet = 4,   // the decoder is set up for the current link
   };

   // A page with a granule position: where it starts and ends, its granule.
   struct GranulePage
   {
      S64 start = -1; // -1: none found
      S64 end = -1;
      S64 granule = -1;
   };

   // A link may claim at most this many samples (about 27 hours at 44.1 kHz),
   // so that the sums over all links cannot overflow.
   static constexpr S64 MaxLinkSamples = S64(1) << 32;

   Stream* source = nullptr; // the caller's; never closed here
   bool seekable = false;
   bool seekFailed = false; // a failed seek turns later reads into errors
   S64 offset = 0;
   S64 end = 0;

   ogg_sync_state sync{};
   bool syncReady = false;
   ogg_stream_state stream{};
   bool streamReady = false;
   vorbis_dsp_state dsp{};   // valid in InitSet
   vorbis_block block{};     // valid in InitSet

   S32 links = 0;
   std::vector<S64> offsets;     // links + 1
   std::vector<S64> dataOffsets; // links
   std::vector<U32> serialNos;   // links
   std::vector<S64> pcmLengths;  // links
   std::vector<S64> linkStarts;  // links + 1: running sums of pcmLengths
   std::vector<vorbis_info> infos;       // links; cleared in place, never reallocated while decoding
   std::vector<vorbis_comment> comments; // links

   S64 pcmOffset = 0;
   S32 readyState = NotOpen;
   U32 currentSerialNo = 0;
   S32 currentLink = 0;

   // --- bytes and pages (vorbisFile.cpp) ---------------------------------------
   // Hands the next bytes of the stream (at most CHUNKSIZE, only those it
   // has) to the sync layer: the count, 0 at the end, or OV_EREAD.
   S32 getData();
   // Moves the stream and the sync layer to a byte position.
   void seekHelper(S64 position);
   // The next page starting before offset + boundary (no limit for -1, only
   // buffered bytes for 0): its start, -1 when none starts before the
   // boundary, -2 at the end of the data, or OV_EREAD.
   S64 getNextPage(ogg_page& page, S64 boundary);
   // The last page starting before offset: its start or an error.
   S64 getPrevPage(ogg_page& page);

   // --- links and headers (vorbisFile.cpp) ---------------------------------------
   void resetStream(U32 serialNo);
   // Reads the three Vorbis headers of the stream whose first page is
   // firstPage (or the next page read); serialNo receives that stream's
   // serial number once its first page is known.
   S32 fetchHeaders(vorbis_info& info, vorbis_comment& comment, U32* serialNo,
                    ogg_page* firstPage);
   S32 readHeaderPackets(vorbis_info& info, vorbis_comment& comment, ogg_page& firstPage);
   S32 openSeekable();
   S32 findLinks(S64 lastPageStart, U32 lastSerialNo);
   void prefetchAllHeaders(S64 firstDataOffset);
   void findLinkLength(S32 link);
   // The link of a serial number, or -1.
   S32 findLink(U32 serialNo) const;

   // --- decoding (vorbisFile.cpp) --------------------------------------------------------
   void decodeClear();
   bool makeDecodeReady();
   const vorbis_info& currentInfo() const;
   // Decodes the next audio packet: 1, or OV_HOLE, OV_EOF or an error.
   S32 fetchAndProcessPacket();
   // Takes a page into the packet layer, following a change of link: 0 when
   // taken, 1 when skipped (a page of a broken link), or an error.
   S32 enterPage(ogg_page& page);

   // --- seeking (vorbisFileSeek.cpp) --------------------------------------------------------
   // Starts decoding afresh at a page start of a link, the first sample
   // decoded there being firstSample.
   void positionAt(S64 pageStart, S32 link, S64 firstSample);
   // The first granule page of the link starting in [from, before).
   GranulePage nextGranulePage(S32 link, S64 from, S64 before, S32& error);
   // The last page of the link starting before its end whose granule
   // position is below limit (none: start -1).
   GranulePage lastPageBefore(S32 link, S64 limit, S32& error);
   // The number of the first sample that decoding from the page yields, or
   // -1 when that cannot be told from the pages up to the next granule.
   S64 firstSampleAt(S32 link, S64 pageStart, S32& error);
   // Positions the reader at or before the sample of the link; 0 or error.
   S32 seekPageInLink(S32 link, S64 sample);
   // 0 when the reader may seek, else OV_EINVAL (not open) or OV_ENOSEEK.
   S32 refuseSeek() const;
   // The link holding a sample (the last non-empty one for the total), or -1.
   S32 linkOfSample(S64 sample) const;
};
