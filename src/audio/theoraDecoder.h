// The video decoder behind TheoraTexture: header packets, set-up, frame
// packets, the decoded picture and its presentation time. The client's
// decoder is libtheora's legacy decoder interface, loaded at first use
// (libtheora.so.0); tests put a decoder of their own in its place.
//
// One decoder serves one file: the texture makes a fresh one per setFile.
// Called by one thread at a time (the texture's main thread while it parses
// headers, its decoder thread while it plays).
#pragma once

#include "platform/types.h"

#include <ogg/ogg.h>

#include <memory>
#include <string>

// What the identification header says of the frame.
struct TheoraFrameInfo
{
   U32 frameWidth = 0; // encoded size (a multiple of 16)
   U32 frameHeight = 0;
   U32 pictureWidth = 0; // the visible picture inside it
   U32 pictureHeight = 0;
   U32 pictureX = 0;
   U32 pictureY = 0;
   U32 fpsNumerator = 0;
   U32 fpsDenominator = 0;
};

// One plane of a decoded frame: row r starts at data + r x stride (a stride
// may be wider than the plane, or negative for a bottom-up plane).
struct TheoraPlane
{
   const U8* data = nullptr;
   S32 width = 0;
   S32 height = 0;
   S32 stride = 0;
};

// A decoded frame in 4:2:0: luma at the frame size, the two chroma planes
// at half its width and height.
struct TheoraPicture
{
   TheoraPlane y, u, v;
};

class TheoraDecoder
{
public:
   virtual ~TheoraDecoder() = default;

   // Feeds a header packet: 0 when taken, negative when the packet is not
   // (or not a valid) header of this codec.
   virtual int decodeHeader(ogg_packet& packet) = 0;
   // The frame as the identification header gave it.
   virtual TheoraFrameInfo frameInfo() const = 0;
   // Sets the decoder up once the three headers are in.
   virtual bool start() = 0;
   // Decodes a frame packet: 0 when taken.
   virtual int decodePacket(ogg_packet& packet) = 0;
   // The frame decoded last; false when there is none.
   virtual bool picture(TheoraPicture& out) = 0;
   // Seconds at which the frame decoded last ends.
   virtual double frameTime() = 0;
};

// The client's decoder from the library (loaded at the first call), or null
// with why in error, naming the library. Main thread.
constexpr const char* LibTheoraName = "libtheora.so.0";
std::unique_ptr<TheoraDecoder> createLibTheoraDecoder(std::string& error,
                                                      const char* library = LibTheoraName);
