// OggVorbisFile: seeking and telling.
//
// A seek to a sample finds, by bisection over the link's byte range, the last
// page whose granule position is below the sample, and restarts decoding at
// that page. Which sample comes out first there is told without decoding:
// starting at a page, the first packet only primes the decoder and every
// later packet adds (previous block size + its block size) / 4 samples, so the
// first sample is the granule position of the first packet that carries one,
// minus those samples. An exact seek then decodes forward, dropping samples,
// to the one asked for.
//
// When the pages cannot tell (the first granule position found is the
// stream's last one, which the decoder trims, or lies beyond the sample), an
// earlier page is tried, and in the end the link's first audio page, where
// the first sample is the link's first.
#include "audio/vorbisFileInternal.h"

#include <algorithm>

namespace
{
// Tries of ever earlier pages before a seek falls back to the link's start.
constexpr S32 kSeekTries = 4;
} // namespace

void OggVorbisFile::State::positionAt(S64 pageStart, S32 link, S64 firstSample)
{
   decodeClear();
   seekHelper(pageStart);
   currentLink = link;
   currentSerialNo = serialNos[link];
   pcmOffset = firstSample;
}

OggVorbisFile::State::GranulePage OggVorbisFile::State::nextGranulePage(S32 link, S64 from,
                                                                        S64 before, S32& error)
{
   seekHelper(from);
   ogg_page page;
   while (offset < before)
   {
      S64 start = getNextPage(page, before - offset);
      if (start == OV_EREAD)
         error = OV_EREAD;
      if (start < 0)
         break;
      S64 granule = ogg_page_granulepos(&page);
      if (granule >= 0 && U32(ogg_page_serialno(&page)) == serialNos[link])
         return {start, offset, granule};
   }
   return {};
}

// Bisection that guesses by time and by halves in turn (a guess by time
// alone can crawl on a file whose bit rate varies), then a forward scan of
// the last chunk.
OggVorbisFile::State::GranulePage OggVorbisFile::State::lastPageBefore(S32 link, S64 limit,
                                                                       S32& error)
{
   S64 low = dataOffsets[link], high = offsets[link + 1];
   S64 lowGranule = 0, highGranule = pcmLengths[link];
   GranulePage best;
   for (bool byTime = true; high - low > CHUNKSIZE && error == 0; byTime = !byTime)
   {
      F64 fraction = 0.5;
      if (byTime && highGranule > lowGranule)
         fraction = std::clamp(F64(limit - lowGranule) / F64(highGranule - lowGranule), 0.0, 1.0);
      S64 guess = low + S64(fraction * F64(high - low)) - (byTime ? S64(CHUNKSIZE) : 0);
      guess = std::clamp<S64>(guess, low, high - CHUNKSIZE);
      GranulePage hit = nextGranulePage(link, guess, high, error);
      if (hit.start >= 0 && hit.granule < limit)
      {
         best = hit;
         low = hit.end;
         lowGranule = hit.granule;
      }
      else
      {
         high = guess;
         if (hit.start >= 0)
            highGranule = hit.granule;
      }
   }
   for (GranulePage hit; error == 0; low = hit.end)
   {
      hit = nextGranulePage(link, low, high, error);
      if (hit.start < 0 || hit.granule >= limit)
         break;
      best = hit;
   }
   return best;
}

S64 OggVorbisFile::State::firstSampleAt(S32 link, S64 pageStart, S32& error)
{
   ogg_stream_state scan;
   ogg_stream_init(&scan, int(serialNos[link]));
   ogg_stream_reset(&scan);
   seekHelper(pageStart);
   S64 samples = 0, first = -1;
   long lastBlock = 0;
   for (bool done = false; !done;)
   {
      ogg_packet packet;
      S32 got = ogg_stream_packetout(&scan, &packet);
      if (got > 0)
      {
         long blockSize = vorbis_packet_blocksize(&infos[link], &packet);
         if (blockSize < 0)
            continue;
         if (lastBlock)
            samples += (lastBlock + blockSize) / 4;
         lastBlock = blockSize;
         if (packet.granulepos == -1)
            continue;
         // A granule position past the link's end is damage; the last one
         // may be trimmed by the decoder: neither tells the first sample.
         if (!packet.e_o_s && packet.granulepos >= 0 && packet.granulepos <= pcmLengths[link])
            first = linkStarts[link] + packet.granulepos - samples;
         break;
      }
      if (got < 0)
         continue; // a gap: the decoder will lap across it the same way
      ogg_page page;
      S64 start = getNextPage(page, -1);
      if (start == OV_EREAD)
         error = OV_EREAD;
      done = start < 0 || U32(ogg_page_serialno(&page)) != serialNos[link];
      if (!done)
         ogg_stream_pagein(&scan, &page);
   }
   ogg_stream_clear(&scan);
   return first;
}

S32 OggVorbisFile::State::seekPageInLink(S32 link, S64 sample)
{
   S32 error = 0;
   S64 limit = sample - linkStarts[link];
   for (S32 tries = 0; tries < kSeekTries && error == 0; ++tries)
   {
      GranulePage page = lastPageBefore(link, limit, error);
      if (page.start < 0 || error)
         break;
      S64 first = firstSampleAt(link, page.start, error);
      if (first >= 0 && first <= sample && error == 0)
      {
         positionAt(page.start, link, first);
         return 0;
      }
      limit = page.granule;
   }
   if (error)
      return error;
   positionAt(dataOffsets[link], link, linkStarts[link]);
   return 0;
}

S32 OggVorbisFile::State::refuseSeek() const
{
   if (readyState < Opened)
      return OV_EINVAL;
   return seekable ? 0 : OV_ENOSEEK;
}

S32 OggVorbisFile::State::linkOfSample(S64 sample) const
{
   for (S32 link = links - 1; link >= 0; --link)
      if (dataOffsets[link] >= 0 && pcmLengths[link] > 0 && sample >= linkStarts[link])
         return link;
   return -1;
}

// --- seeking --------------------------------------------------------------------------

S32 OggVorbisFile::ov_raw_seek(S64 position)
{
   State& s = *mState;
   if (S32 refused = s.refuseSeek())
      return refused;
   if (position < 0 || position > s.end)
      return OV_EINVAL;
   // Decoding resumes at the first page of a known link at or after the
   // position; past the last one the reader stands at the end.
   S32 error = 0;
   for (S32 link = 0; link < s.links; ++link)
   {
      if (s.dataOffsets[link] < 0 || position >= s.offsets[link + 1])
         continue;
      if (position <= s.dataOffsets[link])
         return s.positionAt(s.dataOffsets[link], link, s.linkStarts[link]), 0;
      State::GranulePage page = s.nextGranulePage(link, position, s.offsets[link + 1], error);
      S64 first = page.start >= 0 ? s.firstSampleAt(link, page.start, error) : -1;
      if (error)
         return error;
      if (first >= 0)
         return s.positionAt(page.start, link, first), 0;
   }
   s.positionAt(s.end, std::max(s.links - 1, 0), s.linkStarts[s.links]);
   return 0;
}

S32 OggVorbisFile::ov_pcm_seek_page(S64 sample)
{
   State& s = *mState;
   if (S32 refused = s.refuseSeek())
      return refused;
   S32 link = s.linkOfSample(sample);
   if (sample < 0 || sample > s.linkStarts[s.links] || link < 0)
      return OV_EINVAL;
   return s.seekPageInLink(link, sample);
}

S32 OggVorbisFile::ov_pcm_seek(S64 sample)
{
   S32 result = ov_pcm_seek_page(sample);
   if (result < 0)
      return result;
   State& s = *mState;
   while (s.pcmOffset < sample)
   {
      long waiting = s.readyState == State::InitSet ? vorbis_synthesis_pcmout(&s.dsp, nullptr) : 0;
      if (waiting > 0)
      {
         long dropped = long(std::min<S64>(waiting, sample - s.pcmOffset));
         vorbis_synthesis_read(&s.dsp, int(dropped));
         s.pcmOffset += dropped;
         continue;
      }
      result = s.fetchAndProcessPacket();
      if (result == OV_EOF)
         break;
      if (result < 0 && result != OV_HOLE)
         return result;
   }
   return 0;
}

S32 OggVorbisFile::ov_time_seek(F64 seconds)
{
   State& s = *mState;
   if (S32 refused = s.refuseSeek())
      return refused;
   if (!(seconds >= 0))
      return OV_EINVAL;
   F64 linkTime = 0;
   for (S32 link = 0; link < s.links; ++link)
   {
      F64 length = ov_time_total(link);
      if (seconds < linkTime + length)
         return ov_pcm_seek(s.linkStarts[link] +
                            S64((seconds - linkTime) * F64(s.infos[link].rate)));
      linkTime += length;
   }
   return OV_EINVAL;
}

// --- telling ------------------------------------------------------------------------------

S64 OggVorbisFile::ov_pcm_tell() const
{
   const State& s = *mState;
   return s.readyState < State::Opened ? S64(OV_EINVAL) : s.pcmOffset;
}

F64 OggVorbisFile::ov_time_tell() const
{
   const State& s = *mState;
   if (s.readyState < State::Opened)
      return OV_EINVAL;
   if (!s.seekable)
      return s.infos[0].rate > 0 ? F64(s.pcmOffset) / F64(s.infos[0].rate) : 0.0;
   S32 link = s.linkOfSample(s.pcmOffset);
   if (link < 0)
      return 0.0;
   F64 earlier = 0;
   for (S32 i = 0; i < link; ++i)
      earlier += ov_time_total(i);
   return earlier + F64(s.pcmOffset - s.linkStarts[link]) / F64(s.infos[link].rate);
}
