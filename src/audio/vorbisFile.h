// OggVorbisFile: reads Ogg Vorbis sound (".ogg", ".dpr") from an engine
// Stream with the operations of the vorbisfile interface: it finds the
// logical streams ("links") of a physical Ogg file with their headers,
// lengths and byte ranges, decodes to 16-bit PCM, and seeks and tells in
// samples and seconds. libogg does the page and packet work, libvorbis the
// decoding.
//
// Positions count samples per channel over all links of a chained file: the
// first sample of link n is the sum of the lengths of links 0..n-1.
//
// Results: 0 or a count on success, otherwise one of the negative codes of
// libvorbis's codec.h:
//    OV_HOLE -3 hole in the data         OV_EREAD -128 read error
//    OV_EFAULT -129 internal fault       OV_EINVAL -131 invalid request
//    OV_ENOTVORBIS -132 not Vorbis data  OV_EBADHEADER -133 bad header
//    OV_EBADLINK -137 link not found     OV_ENOSEEK -138 stream not seekable
// An operation on a reader that is not open answers -131.
//
// The stream stays the caller's: the reader never closes it, and the caller
// keeps it alive until ov_clear (or the reader's destruction). A stream that
// can report its position is seekable. Main thread, or one thread at a time.
#pragma once

#include "platform/types.h"

#include <vorbis/codec.h>

#include <memory>

class Stream;

class OggVorbisFile
{
public:
   // Bytes asked of the stream at a time.
   static constexpr U32 CHUNKSIZE = 8500;

   OggVorbisFile();
   ~OggVorbisFile();
   OggVorbisFile(const OggVorbisFile&) = delete;
   OggVorbisFile& operator=(const OggVorbisFile&) = delete;

   // Opens the reader on the stream, which stands at its start; initial bytes
   // already read from it (may be null) are taken first. Fetches the first
   // link's headers and, when seekable, finds every link. 0 or an error; a
   // failure leaves the reader cleared.
   S32 ov_open(Stream* stream, const char* initial, S32 initialBytes);
   // Releases every decoder and link table; the reader is closed again.
   void ov_clear();

   bool ov_seekable() const;
   // The link's header information (-1: the current link); a non-seekable
   // reader always answers its current one. Null for a link out of range or
   // a closed reader. Borrowed: valid until the next read, seek or clear.
   const vorbis_info* ov_info(S32 link) const;
   // Samples per channel of a link (-1: all links), or -131 when not open,
   // not seekable or out of range.
   S64 ov_pcm_total(S32 link) const;
   // Seconds of a link (-1: all links), or -131.
   F64 ov_time_total(S32 link) const;

   // Decodes into buffer at most length bytes of interleaved signed 16-bit
   // samples (little-endian unless bigEndian), whole sample frames only.
   // Answers the bytes written, 0 at the end, or an error (-3 for a hole in
   // the data, after which reading goes on). currentLink, when given,
   // receives the link the samples came from.
   S32 ov_read(char* buffer, S32 length, bool bigEndian, S32* currentLink);

   // Repeated ov_read calls (at most 4096 bytes each, little-endian) until
   // size bytes are produced; holes are passed over. Stops early at the end
   // of the data, at an error, or where a link with another channel count or
   // rate begins (whose samples are then not counted). The bytes produced.
   S32 readPcm(char* destination, S32 size);

   // Moves to a byte offset; decoding resumes at the next page there.
   S32 ov_raw_seek(S64 position);
   // Moves to the start of the page at or before the sample: the position
   // afterwards (ov_pcm_tell) is at most the sample.
   S32 ov_pcm_seek_page(S64 sample);
   // Moves to exactly the sample, 0..total.
   S32 ov_pcm_seek(S64 sample);
   // Moves to the sample at that time in seconds (below the total time).
   S32 ov_time_seek(F64 seconds);

   // The position in samples, or -131.
   S64 ov_pcm_tell() const;
   // The position in seconds, or -131.
   F64 ov_time_tell() const;

   // One decoded sample as a 16-bit value: trunc(x * 32767), clamped to
   // -32768..32767 (NaN gives 0).
   static S16 convertSample(F32 x);

private:
   struct State;
   std::unique_ptr<State> mState;
};
