// FilterStream: a read-only stream that reads through another one (the zip
// member stream is one). ResizeFilterStream shows a window of its inner
// stream: start offset and size within it, with a position of its own; each
// read moves the inner stream to the window and puts it back afterwards.
#pragma once

#include "core/stream.h"

class FilterStream : public Stream
{
public:
   // Keeps inner (not owned; it must outlive the attachment). False for null.
   virtual bool attachStream(Stream* inner) = 0;
   virtual void detachStream() = 0;
   virtual Stream* getStream() const = 0;

   // Read through the inner stream, taking its status. Writing is refused:
   // filter streams are read-only. The rest is the inner stream's.
   bool readBytes(U32 size, void* buffer) override;
   bool writeBytes(U32 size, const void* buffer) override;
   bool hasCapability(U32 capability) const override;
   U32 getPosition() const override;
   bool setPosition(U32 position) override;
   U32 getStreamSize() override;
};

class ResizeFilterStream : public FilterStream
{
public:
   ResizeFilterStream() = default;
   ~ResizeFilterStream() override { detachStream(); }

   // The whole inner stream becomes the window, position 0, status
   // EndOfStream until setStreamOffset is called.
   bool attachStream(Stream* inner) override;
   void detachStream() override;
   Stream* getStream() const override { return mStream; }

   // Sets the window [startOffset, startOffset + size) of the inner stream.
   // False without an inner stream, for a start not below the inner size, or
   // a window past the inner end. Status EndOfStream for an empty window.
   bool setStreamOffset(U32 startOffset, U32 size);

   // A read cut short by the window's end reads what is left, answers false
   // and leaves EndOfStream.
   bool readBytes(U32 size, void* buffer) override;
   U32 getPosition() const override { return mCurrOffset; }
   // Within the window: true. At or past its size the position goes to the
   // end and the answer is false.
   bool setPosition(U32 position) override;
   U32 getStreamSize() override { return mStreamLength; }

private:
   Stream* mStream = nullptr;
   U32 mStartOffset = 0;
   U32 mStreamLength = 0;
   U32 mCurrOffset = 0;
};
