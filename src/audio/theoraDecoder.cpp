/*
 * Reaches libtheora's legacy decoder through function pointers looked up at run time, so nothing
 * here links against it. createLibTheoraDecoder gets a table of them from loadEntries, or fails
 * with a reason, and hands it to a LibTheoraDecoder, which keeps the library's info, comment and
 * state structs for one file. Calls must go in order: the three headers, start, then for each
 * frame a packet followed by its picture and time.
 */
#include "audio/theoraDecoder.h"

#include "platform/lazyLibrary.h"

#include <theora/theora.h>

#include <cstring>
#include <map>

namespace
{
// The legacy decoder's entries, bound once from the library.
struct TheoraEntries
{
   // The casts in loadEntries hide these types from the compiler, so each signature has to be
   // matched to theora.h by hand. A pointer stays null until a load fills it.
   int (*decodeHeader)(theora_info*, theora_comment*, ogg_packet*) = nullptr;
   int (*decodeInit)(theora_state*, theora_info*) = nullptr;
   int (*decodePacketIn)(theora_state*, ogg_packet*) = nullptr;
   int (*decodeYUVOut)(theora_state*, yuv_buffer*) = nullptr;
   double (*granuleTime)(theora_state*, ogg_int64_t) = nullptr;
   void (*infoInit)(theora_info*) = nullptr;
   void (*infoClear)(theora_info*) = nullptr;
   void (*commentInit)(theora_comment*) = nullptr;
   void (*commentClear)(theora_comment*) = nullptr;
   void (*clear)(theora_state*) = nullptr;
};

const TheoraEntries* loadEntries(const char* name, std::string& error)
{
   // One library and entry table per name. They are never destroyed: the
   // library stays mapped to the process's very end, since what its
   // dependencies allocate as they load (pixman's tables through cairo) is
   // held by their globals only.
   struct Loaded
   {
      explicit Loaded(const char* name) : library(name) {}
      LazyLibrary library;
      TheoraEntries entries;
   };
   static auto* loaded = new std::map<std::string, std::unique_ptr<Loaded>>;
   // The table is on the heap and never freed, so the reference each decoder keeps to it stays
   // good. The map has no lock: calls must stay on one thread.
   std::unique_ptr<Loaded>& slot = (*loaded)[name];
   if (!slot)
      slot = std::make_unique<Loaded>(name);
   TheoraEntries& entries = slot->entries;
   LazyLibrary& library = slot->library;
   const LazyLibrary::Entry list[] = {
       {"theora_decode_header", reinterpret_cast<void**>(&entries.decodeHeader)},
       {"theora_decode_init", reinterpret_cast<void**>(&entries.decodeInit)},
       {"theora_decode_packetin", reinterpret_cast<void**>(&entries.decodePacketIn)},
       {"theora_decode_YUVout", reinterpret_cast<void**>(&entries.decodeYUVOut)},
       {"theora_granule_time", reinterpret_cast<void**>(&entries.granuleTime)},
       {"theora_info_init", reinterpret_cast<void**>(&entries.infoInit)},
       {"theora_info_clear", reinterpret_cast<void**>(&entries.infoClear)},
       {"theora_comment_init", reinterpret_cast<void**>(&entries.commentInit)},
       {"theora_comment_clear", reinterpret_cast<void**>(&entries.commentClear)},
       {"theora_clear", reinterpret_cast<void**>(&entries.clear)},
   };
   // A failed load leaves its slot in the map, so a later call with the same name asks the same
   // LazyLibrary again.
   if (library.load(list, sizeof(list) / sizeof(list[0])))
      return &entries;
   error = std::string("the Theora decoder library ") + name + " cannot be loaded (" +
           library.error() + ")";
   return nullptr;
}

class LibTheoraDecoder : public TheoraDecoder
{
public:
   explicit LibTheoraDecoder(const TheoraEntries& entries) : mEntries(entries)
   {
      std::memset(&mInfo, 0, sizeof(mInfo));
      std::memset(&mComment, 0, sizeof(mComment));
      std::memset(&mState, 0, sizeof(mState));
      mEntries.infoInit(&mInfo);
      mEntries.commentInit(&mComment);
   }
   ~LibTheoraDecoder() override
   {
      // decodeInit sets mState up from mInfo, so the state is cleared first, and only if start
      // succeeded.
      if (mStarted)
         mEntries.clear(&mState);
      mEntries.commentClear(&mComment);
      mEntries.infoClear(&mInfo);
   }

   int decodeHeader(ogg_packet& packet) override
   {
      return mEntries.decodeHeader(&mInfo, &mComment, &packet);
   }
   TheoraFrameInfo frameInfo() const override
   {
      // The library's names run the other way: its width and height are the encoded size, its
      // frame_width and frame_height the visible picture. A 1920x1080 video has height 1088 (68 x
      // 16) and frame_height 1080.
      TheoraFrameInfo info;
      info.frameWidth = mInfo.width;
      info.frameHeight = mInfo.height;
      info.pictureWidth = mInfo.frame_width;
      info.pictureHeight = mInfo.frame_height;
      info.pictureX = mInfo.offset_x;
      info.pictureY = mInfo.offset_y;
      info.fpsNumerator = mInfo.fps_numerator;
      info.fpsDenominator = mInfo.fps_denominator;
      return info;
   }
   bool start() override
   {
      mStarted = mEntries.decodeInit(&mState, &mInfo) == 0;
      return mStarted;
   }
   int decodePacket(ogg_packet& packet) override
   {
      return mEntries.decodePacketIn(&mState, &packet);
   }
   bool picture(TheoraPicture& out) override
   {
      yuv_buffer yuv;
      // Only pointers and sizes are handed on; the pixels stay the decoder's, and convertFrame
      // reads them before the next packet goes in. Both chroma planes share one size and stride.
      if (mEntries.decodeYUVOut(&mState, &yuv) != 0)
         return false;
      out.y = {yuv.y, yuv.y_width, yuv.y_height, yuv.y_stride};
      out.u = {yuv.u, yuv.uv_width, yuv.uv_height, yuv.uv_stride};
      out.v = {yuv.v, yuv.uv_width, yuv.uv_height, yuv.uv_stride};
      return true;
   }
   // decodePacketIn moves granulepos on, so the time belongs to the packet taken last.
   double frameTime() override { return mEntries.granuleTime(&mState, mState.granulepos); }

private:
   const TheoraEntries& mEntries;
   theora_info mInfo;
   theora_comment mComment;
   theora_state mState;
   bool mStarted = false;
};
} // namespace

std::unique_ptr<TheoraDecoder> createLibTheoraDecoder(std::string& error, const char* library)
{
   const TheoraEntries* entries = loadEntries(library, error);
   if (!entries)
      return nullptr;
   return std::make_unique<LibTheoraDecoder>(*entries);
}
