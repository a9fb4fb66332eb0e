// OggVorbisFile: opening (the first headers, then every link of a seekable
// file), reading whole packets into 16-bit PCM, and the queries.
//
// Limits that keep bad files harmless: bytes are taken only as far as the
// stream holds them; every backwards page search stops at the start of the
// data; the link search is a loop, not a recursion; a link's claimed length
// is capped (State::MaxLinkSamples); a link whose headers are broken is
// skipped rather than decoded.
#include "audio/vorbisFileInternal.h"

#include "core/stream.h"

#include <algorithm>
#include <cstring>

// The header documents the results as plain numbers, so the build stops if the codec.h in use
// defines any of them differently.
static_assert(OV_HOLE == -3 && OV_EREAD == -128 && OV_EFAULT == -129 && OV_EINVAL == -131 &&
                 OV_ENOTVORBIS == -132 && OV_EBADHEADER == -133 && OV_EBADLINK == -137 &&
                 OV_ENOSEEK == -138,
              "the reader's result codes");

// --- bytes and pages ---------------------------------------------------------------

S32 OggVorbisFile::State::getData()
{
   // After a failed seek the stream still stands somewhere else; answering an error here keeps
   // bytes from the wrong place out of the sync layer.
   if (seekFailed)
      return OV_EREAD;
   U32 size = source->getStreamSize();
   U32 position = source->getPosition();
   // The comparison comes before the subtraction because both values are unsigned: a position past
   // the size would wrap to a huge count. With size 10000 and position 8500 the count is 1500, and
   // the call after that answers 0.
   U32 count = std::min<U32>(CHUNKSIZE, position < size ? size - position : 0);
   if (count == 0)
      return 0;
   char* buffer = ogg_sync_buffer(&sync, long(count));
   if (!buffer)
      return OV_EFAULT;
   if (!source->readBytes(count, buffer))
      return OV_EREAD;
   ogg_sync_wrote(&sync, long(count));
   return S32(count);
}

void OggVorbisFile::State::seekHelper(S64 position)
{
   // The engine stream takes 32-bit positions, so a target outside that range counts as a failed
   // seek. There is no result to check: the failure is kept in seekFailed and surfaces as OV_EREAD
   // at the next getData, until another seek succeeds.
   seekFailed = position < 0 || position > S64(U32_MAX) || !source->setPosition(U32(position));
   offset = position;
   // Bytes buffered from the old place must go, or the next page would be assembled from both
   // places and offset would no longer match it.
   ogg_sync_reset(&sync);
}

S64 OggVorbisFile::State::getNextPage(ogg_page& page, S64 boundary)
{
   S64 limit = offset + boundary;
   for (;;)
   {
      // The boundary limits where a page may start, not where it ends; a page starting just before
      // the limit is still read whole.
      if (boundary > 0 && offset >= limit)
         return OV_FALSE;
      long more = ogg_sync_pageseek(&sync, &page);
      // ogg_sync_pageseek answers minus the number of bytes skipped, a page's length, or 0 when it
      // needs more data. For -120, subtracting moves offset forward by 120.
      if (more < 0)
      {
         offset -= more; // skipped bytes that are no page
         continue;
      }
      if (more > 0)
      {
         S64 start = offset;
         offset += more;
         return start;
      }
      if (boundary == 0)
         return OV_FALSE;
      S32 got = getData();
      if (got == 0)
         return OV_EOF;
      // Every failure of getData becomes OV_EREAD, so callers need to tell apart only that, OV_EOF
      // and OV_FALSE.
      if (got < 0)
         return OV_EREAD;
   }
}

// Steps back a chunk at a time and keeps the last page that starts before
// the old position; the start of the data ends the search.
S64 OggVorbisFile::State::getPrevPage(ogg_page& page)
{
   S64 begin = offset;
   S64 endAt = offset;
   S64 found = -1;
   while (found < 0)
   {
      if (begin == 0)
         return OV_EFAULT;
      // From offset 20000 the searches begin at 11500, 3000 and 0; finding nothing from 0 either
      // ends in OV_EFAULT.
      begin = std::max<S64>(begin - CHUNKSIZE, 0);
      seekHelper(begin);
      // Runs forward through all pages that start before the old position, so the last value of
      // found is the nearest one. The condition also keeps the boundary above 0, which would mean
      // buffered bytes only.
      while (offset < endAt)
      {
         S64 start = getNextPage(page, endAt - offset);
         if (start == OV_EREAD)
            return OV_EREAD;
         if (start < 0)
            break;
         found = start;
      }
   }
   // An ogg_page only points into the sync buffer, and the scan has read past the page found.
   // Reading it again makes page valid for the caller and leaves offset just behind it.
   seekHelper(found);
   if (getNextPage(page, CHUNKSIZE) < 0)
      return OV_EFAULT;
   return found;
}

// --- links and headers ---------------------------------------------------------------

void OggVorbisFile::State::resetStream(U32 serialNo)
{
   // The stream's storage is set up once and then reused for every link; streamReady also tells
   // ov_clear whether there is anything to release.
   if (!streamReady)
      ogg_stream_init(&stream, int(serialNo));
   streamReady = true;
   // A reset stream takes any page as the first one (no hole is reported).
   ogg_stream_reset_serialno(&stream, int(serialNo));
}

S32 OggVorbisFile::State::fetchHeaders(vorbis_info& info, vorbis_comment& comment, U32* serialNo,
                                       ogg_page* firstPage)
{
   ogg_page page;
   if (!firstPage)
   {
      S64 start = getNextPage(page, CHUNKSIZE);
      if (start == OV_EREAD)
         return OV_EREAD;
      if (start < 0)
         return OV_ENOTVORBIS;
      firstPage = &page;
   }
   U32 serial = U32(ogg_page_serialno(firstPage));
   if (serialNo)
      *serialNo = serial;
   resetStream(serial);
   vorbis_info_init(&info);
   vorbis_comment_init(&comment);
   // On failure both structures are cleared, which leaves them zeroed. A broken link therefore
   // shows a rate of 0, and ov_clear can clear the entry again.
   S32 result = readHeaderPackets(info, comment, *firstPage);
   if (result != 0)
   {
      vorbis_info_clear(&info);
      vorbis_comment_clear(&comment);
   }
   return result;
}

// The identification, comment and setup packets, from the first page on.
S32 OggVorbisFile::State::readHeaderPackets(vorbis_info& info, vorbis_comment& comment,
                                            ogg_page& firstPage)
{
   ogg_page page;
   S32 headers = 0;
   for (ogg_page* current = &firstPage;; current = &page)
   {
      ogg_stream_pagein(&stream, current);
      ogg_packet packet;
      // A header packet may span pages and a page may hold several packets, so packets are drained
      // until 0 asks for another page. The count is tested first, so nothing after the third
      // header is taken out.
      for (S32 got; headers < 3 && (got = ogg_stream_packetout(&stream, &packet)) != 0; ++headers)
      {
         if (got < 0)
            return OV_EBADHEADER;
         if (S32 result = vorbis_synthesis_headerin(&info, &comment, &packet))
            return result;
      }
      if (headers == 3)
         return 0;
      if (getNextPage(page, CHUNKSIZE) < 0)
         return OV_EBADHEADER;
   }
}

S32 OggVorbisFile::State::openSeekable()
{
   // After the first headers, offset stands at the first audio page. It is saved here because the
   // searches below move it.
   S64 firstDataOffset = offset;
   end = source->getStreamSize();
   // No seek is needed: getPrevPage takes offset as its starting point and seeks by itself.
   offset = end;
   ogg_page page;
   S64 lastPage = getPrevPage(page);
   if (lastPage < 0)
      return S32(lastPage);
   S32 result = findLinks(lastPage, U32(ogg_page_serialno(&page)));
   if (result < 0)
      return result;
   prefetchAllHeaders(firstDataOffset);
   readyState = Opened;
   positionAt(dataOffsets[0], 0, 0);
   return 0;
}

// Finds where each link starts by bisection on serial numbers: a link's
// pages all carry its serial, so the first page with another one starts the
// next link. Ends with offsets[links] = the end of the last link's pages.
S32 OggVorbisFile::State::findLinks(S64 lastPageStart, U32 lastSerialNo)
{
   std::vector<S64> starts;
   const S64 limit = lastPageStart + 1;
   S64 begin = 0;
   // If the last page carries the first link's serial, the file is taken as one link and the
   // search starts at that page, which skips the bisection.
   S64 searched = lastSerialNo == currentSerialNo ? lastPageStart : 0;
   U32 serial = currentSerialNo;
   for (;;)
   {
      starts.push_back(begin);
      S64 endSearched = limit, next = limit;
      ogg_page page;
      // Everything before searched belongs to this link or earlier ones, and endSearched is a
      // point from which no page of this link was found. The loop closes the gap, while next keeps
      // the start of the first foreign page seen.
      while (searched < endSearched)
      {
         // Halves wide gaps, for example 0 to 100000 at 50000. Below CHUNKSIZE it reads on from
         // searched page by page, so the exact border between two links is found.
         S64 bisect = endSearched - searched < CHUNKSIZE ? searched : (searched + endSearched) / 2;
         seekHelper(bisect);
         S64 start = getNextPage(page, -1);
         if (start == OV_EREAD)
            return OV_EREAD;
         if (start < 0 || U32(ogg_page_serialno(&page)) != serial)
         {
            endSearched = bisect;
            if (start >= 0)
               next = start;
         }
         else
            searched = start + page.header_len + page.body_len;
      }
      // Reads the next link's first page again for its serial number and its end, where the
      // following search begins. After the last link, next is still limit, just past the last
      // page's start, and the search ends.
      seekHelper(next);
      S64 start = getNextPage(page, -1);
      if (start == OV_EREAD)
         return OV_EREAD;
      if (searched >= limit || start < 0)
      {
         starts.push_back(searched);
         break;
      }
      begin = next;
      searched = offset;
      serial = U32(ogg_page_serialno(&page));
   }
   offsets = std::move(starts);
   links = S32(offsets.size()) - 1;
   return 0;
}

void OggVorbisFile::State::prefetchAllHeaders(S64 firstDataOffset)
{
   // Resizing keeps entry 0, whose headers ov_open has already read. It has to happen before
   // decoding, since the decoder holds a pointer to its vorbis_info.
   infos.resize(links);
   comments.resize(links);
   dataOffsets.assign(links, -1);
   serialNos.assign(links, 0);
   pcmLengths.assign(links, 0);
   dataOffsets[0] = firstDataOffset;
   serialNos[0] = currentSerialNo;
   for (S32 link = 0; link < links; ++link)
   {
      if (link > 0)
      {
         seekHelper(offsets[link]);
         // A link with unreadable headers keeps its offset of -1 and length of 0 and does not fail
         // the open.
         if (fetchHeaders(infos[link], comments[link], &serialNos[link], nullptr) == 0)
            dataOffsets[link] = offset;
      }
      if (dataOffsets[link] >= 0)
         findLinkLength(link);
   }
   // Lengths of 1000, 0 and 500 give starts of 0, 1000, 1000 and 1500; the extra last entry is the
   // total.
   linkStarts.assign(links + 1, 0);
   for (S32 link = 0; link < links; ++link)
      linkStarts[link + 1] = linkStarts[link] + pcmLengths[link];
}

// The link's length is the granule position of its last page that has one.
void OggVorbisFile::State::findLinkLength(S32 link)
{
   seekHelper(offsets[link + 1]);
   ogg_page page;
   for (;;)
   {
      S64 start = getPrevPage(page);
      // Errors are negative, so this test covers them as well as a page of an earlier link; in
      // both cases the length stays 0.
      if (start < offsets[link])
         return;
      S64 granule = ogg_page_granulepos(&page);
      // A granule position of -1 marks a page on which no packet ends, so the search steps back to
      // an earlier page.
      if (granule != -1 && U32(ogg_page_serialno(&page)) == serialNos[link])
      {
         pcmLengths[link] = std::clamp<S64>(granule, 0, MaxLinkSamples);
         return;
      }
      offset = start;
   }
}

S32 OggVorbisFile::State::findLink(U32 serialNo) const
{
   // If two links share a serial number, the first one is answered.
   for (S32 link = 0; link < links; ++link)
      if (serialNos[link] == serialNo)
         return link;
   return -1;
}

// --- decoding -------------------------------------------------------------------------

void OggVorbisFile::State::decodeClear()
{
   if (readyState == InitSet)
   {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
   }
   // States below Opened are kept, so clearing a closed or partly opened reader does not make it
   // look open.
   if (readyState > Opened)
      readyState = Opened;
}

bool OggVorbisFile::State::makeDecodeReady()
{
   // An unseekable reader has a single info slot that is refilled for each link, while its
   // currentLink keeps counting up.
   vorbis_info& info = infos[seekable ? currentLink : 0];
   if (vorbis_synthesis_init(&dsp, &info) != 0)
      return false;
   vorbis_block_init(&dsp, &block);
   readyState = InitSet;
   return true;
}

const vorbis_info& OggVorbisFile::State::currentInfo() const
{
   return infos[seekable ? currentLink : 0];
}

S32 OggVorbisFile::State::fetchAndProcessPacket()
{
   for (;;)
   {
      // Packets already in the packet layer are used up before another page is read. A result of 1
      // means a packet was decoded, not that samples are ready: the first packet after a start
      // yields none.
      if (readyState == InitSet)
      {
         ogg_packet packet;
         S32 got = ogg_stream_packetout(&stream, &packet);
         if (got < 0)
            return OV_HOLE;
         if (got > 0)
         {
            if (vorbis_synthesis(&block, &packet) != 0)
               continue; // a header or a damaged packet
            // Adds the block to the samples waiting in dsp, which the position below depends on.
            // With a link start of 1000, a granule position of 5000 and 576 samples waiting,
            // pcmOffset becomes 5424.
            vorbis_synthesis_blockin(&dsp, &block);
            // A granule position numbers the last sample this packet
            // completes; the samples waiting in the decoder end there.
            if (packet.granulepos != -1 && !packet.e_o_s)
               pcmOffset = (seekable ? linkStarts[currentLink] : 0) +
                           std::clamp<S64>(packet.granulepos, 0, MaxLinkSamples) -
                           vorbis_synthesis_pcmout(&dsp, nullptr);
            return 1;
         }
      }
      ogg_page page;
      S64 start = getNextPage(page, -1);
      if (start < 0)
         return start == OV_EREAD ? S32(OV_EREAD) : S32(OV_EOF);
      // Both 0 (taken) and 1 (skipped) go round again; only errors leave the loop.
      S32 entered = enterPage(page);
      if (entered < 0)
         return entered;
   }
}

S32 OggVorbisFile::State::enterPage(ogg_page& page)
{
   U32 serial = U32(ogg_page_serialno(&page));
   if (readyState >= StreamSet && serial != currentSerialNo)
      decodeClear(); // the next link begins
   if (readyState < StreamSet)
   {
      if (seekable)
      {
         S32 link = findLink(serial);
         if (link < 0)
            return OV_EBADLINK;
         // The state stays below StreamSet, so each further page of the broken link is looked up
         // and skipped here too, until a page of a usable link arrives.
         if (dataOffsets[link] < 0)
            return 1;
         currentLink = link;
         currentSerialNo = serial;
         resetStream(serial);
      }
      else
      {
         // An unseekable chain: the new link's headers come first.
         vorbis_info_clear(&infos[0]);
         vorbis_comment_clear(&comments[0]);
         // The page is handed over because it has already left the sync layer and holds the new
         // link's first header.
         S32 result = fetchHeaders(infos[0], comments[0], &currentSerialNo, &page);
         if (result < 0)
            return result;
         ++currentLink;
         readyState = StreamSet;
         // Returns without the pagein below, because fetchHeaders has already put this page into
         // the packet layer.
         return makeDecodeReady() ? 0 : S32(OV_EBADHEADER);
      }
      readyState = StreamSet;
   }
   if (readyState == StreamSet && !makeDecodeReady())
      return OV_EBADHEADER;
   // When a seekable file plays on into its next link, that link's header pages pass through here
   // too; vorbis_synthesis rejects their packets and fetchAndProcessPacket goes on to the audio.
   ogg_stream_pagein(&stream, &page);
   return 0;
}

// --- the reader ------------------------------------------------------------------------

OggVorbisFile::OggVorbisFile() : mState(new State) {}

OggVorbisFile::~OggVorbisFile()
{
   ov_clear();
}

S32 OggVorbisFile::ov_open(Stream* stream, const char* initial, S32 initialBytes)
{
   ov_clear();
   if (!stream)
      return OV_EINVAL;
   State& s = *mState;
   s.source = stream;
   ogg_sync_init(&s.sync);
   s.syncReady = true;
   if (initial && initialBytes > 0)
   {
      std::memcpy(ogg_sync_buffer(&s.sync, initialBytes), initial, size_t(initialBytes));
      ogg_sync_wrote(&s.sync, initialBytes);
   }
   // Offset counts from the first byte given to the sync layer: with 4 initial bytes and the
   // stream at 4, it is 0.
   s.offset = std::max<S64>(S64(stream->getPosition()) - std::max(initialBytes, 0), 0);
   s.seekable = stream->hasCapability(Stream::CanPosition);
   s.links = 1;
   s.infos.resize(1);
   s.comments.resize(1);
   S32 result = s.fetchHeaders(s.infos[0], s.comments[0], &s.currentSerialNo, nullptr);
   if (result == 0)
   {
      s.readyState = State::PartOpen;
      // A seekable file needs its link tables first. An unseekable one goes straight to StreamSet,
      // and its decoder is set up when the first audio page arrives.
      if (s.seekable)
         result = s.openSeekable();
      else
         s.readyState = State::StreamSet;
   }
   if (result < 0)
      ov_clear();
   return result;
}

void OggVorbisFile::ov_clear()
{
   State& s = *mState;
   // The decoder goes first, because it still points into infos, which is cleared below.
   s.decodeClear();
   if (s.streamReady)
      ogg_stream_clear(&s.stream);
   for (vorbis_info& info : s.infos)
      vorbis_info_clear(&info);
   for (vorbis_comment& comment : s.comments)
      vorbis_comment_clear(&comment);
   if (s.syncReady)
      ogg_sync_clear(&s.sync);
   // A fresh State resets every flag and table, so a second call finds nothing to release. The
   // caller's stream is merely forgotten.
   s = State();
}

bool OggVorbisFile::ov_seekable() const
{
   return mState->seekable;
}

const vorbis_info* OggVorbisFile::ov_info(S32 link) const
{
   const State& s = *mState;
   if (s.readyState < State::PartOpen || link >= s.links)
      return nullptr;
   if (!s.seekable || link < 0)
      return &s.currentInfo();
   return &s.infos[link];
}

S64 OggVorbisFile::ov_pcm_total(S32 link) const
{
   const State& s = *mState;
   if (s.readyState < State::Opened || !s.seekable || link >= s.links)
      return OV_EINVAL;
   // The last running sum is the total over all links.
   return link < 0 ? s.linkStarts[s.links] : s.pcmLengths[link];
}

F64 OggVorbisFile::ov_time_total(S32 link) const
{
   const State& s = *mState;
   if (s.readyState < State::Opened || !s.seekable || link >= s.links)
      return OV_EINVAL;
   const S32 first = link < 0 ? 0 : link;
   const S32 last = link < 0 ? s.links - 1 : link;
   F64 seconds = 0;
   // Links may differ in rate, so seconds are added link by link: 44100 samples at 44100 Hz and
   // 44100 at 22050 Hz make 3 seconds.
   for (S32 i = first; i <= last; ++i)
      if (s.infos[i].rate > 0) // a broken link has no rate and no samples
         seconds += F64(s.pcmLengths[i]) / F64(s.infos[i].rate);
   return seconds;
}

S16 OggVorbisFile::convertSample(F32 x)
{
   F32 scaled = x * 32767.0f;
   // Only NaN differs from itself. It is sorted out here, and the range is clamped below, because
   // converting such values to an integer is undefined in C++.
   if (!(scaled == scaled))
      return 0;
   if (scaled >= 32767.0f)
      return 32767;
   if (scaled <= -32768.0f)
      return -32768;
   return S16(scaled); // truncates toward zero
}

S32 OggVorbisFile::ov_read(char* buffer, S32 length, bool bigEndian, S32* currentLink)
{
   State& s = *mState;
   if (s.readyState < State::Opened || !buffer)
      return OV_EINVAL;
   float** pcm = nullptr;
   long samples = 0;
   // The state is tested first because dsp is valid only in InitSet. Packets are fetched until
   // samples wait, since one packet may yield none.
   while (s.readyState != State::InitSet || (samples = vorbis_synthesis_pcmout(&s.dsp, &pcm)) <= 0)
   {
      S32 result = s.fetchAndProcessPacket();
      if (result == OV_EOF)
         return 0;
      if (result < 0)
         return result;
   }
   // Read only after the loop, which may have moved on to a link with another channel count.
   const S32 channels = s.currentInfo().channels;
   const S32 frameBytes = 2 * channels;
   // Rounds down to whole frames: 4097 bytes of stereo hold 1024 frames, or 4096 bytes. A length
   // below one frame gives OV_EINVAL and consumes nothing.
   samples = std::min<long>(samples, length / frameBytes);
   if (samples <= 0)
      return OV_EINVAL;
   U8* out = reinterpret_cast<U8*>(buffer);
   for (long i = 0; i < samples; ++i)
      for (S32 channel = 0; channel < channels; ++channel, out += 2)
      {
         // The unsigned copy keeps the two's complement bits for splitting: -2 becomes 0xFFFE,
         // stored as FE FF in little-endian order.
         U16 value = U16(convertSample(pcm[channel][i]));
         out[bigEndian ? 1 : 0] = U8(value & 0xFF);
         out[bigEndian ? 0 : 1] = U8(value >> 8);
      }
   // Only the samples copied are taken from the decoder; the rest wait for the next call.
   vorbis_synthesis_read(&s.dsp, int(samples));
   s.pcmOffset += samples;
   if (currentLink)
      *currentLink = s.currentLink;
   return S32(samples) * frameBytes;
}

S32 OggVorbisFile::readPcm(char* destination, S32 size)
{
   const vorbis_info* info = ov_info(-1);
   if (!info || !destination)
      return 0;
   // The values are copied because ov_read may refill the info behind the pointer when a new link
   // begins.
   const S32 channels = info->channels;
   const long rate = info->rate;
   S32 produced = 0;
   while (produced < size)
   {
      S32 got = ov_read(destination + produced, std::min(size - produced, 4096), false, nullptr);
      if (got == OV_HOLE)
         continue;
      // Also ends the loop when the space left is smaller than a frame: with 4-byte frames, a size
      // of 10 produces 8 bytes.
      if (got <= 0)
         break;
      info = ov_info(-1);
      // By now the new link's samples have been consumed and written behind the counted bytes, so
      // the buffer past the returned count may have changed.
      if (info->channels != channels || info->rate != rate)
         break;
      produced += got;
   }
   return produced;
}
