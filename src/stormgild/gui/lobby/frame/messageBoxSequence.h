// MessageBoxSequence: message-box pages shown one after another, the lobby's
// tutorial. start shows the first page; closing a page's box shows the next
// one; the last page's button reads "gui_close", every other one
// "gui_proceed". Boxes go to the first root frame there is.
//
// The boxes call back through a DummyCallbackListener, a plain control that
// exists only as their callback object: it holds the sequence weakly, so a
// box closed after its sequence was released (a new tutorial, the lobby
// gone) calls nothing, and a sequence keeps itself alive while it shows a
// box. The sequence deletes its listener when it goes. Made through
// std::make_shared (start needs a shared owner). Main thread only.
#pragma once

#include "gui/core/guiControl.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class MessageBoxSequence;

class DummyCallbackListener : public GuiControl
{
public:
   typedef GuiControl Parent;
   explicit DummyCallbackListener(std::weak_ptr<MessageBoxSequence> sequence = {})
       : mSequence(std::move(sequence))
   {
   }
   DECLARE_CONOBJECT(DummyCallbackListener);

   // The close callback of the sequence's boxes.
   void onBoxClosed();

private:
   std::weak_ptr<MessageBoxSequence> mSequence;
};

class MessageBoxSequence : public std::enable_shared_from_this<MessageBoxSequence>
{
public:
   struct Page
   {
      std::string caption;
      std::string text;
      S32 type = 1; // one button
      std::string picture;
      std::string voice;
   };

   MessageBoxSequence() = default;
   ~MessageBoxSequence();
   MessageBoxSequence(const MessageBoxSequence&) = delete;
   MessageBoxSequence& operator=(const MessageBoxSequence&) = delete;

   void addPage(const std::string& caption, const std::string& text,
                const std::string& picture = "", const std::string& voice = "");
   void start();
   // Shows the page at the current position and moves past it; nothing once
   // every page was shown.
   void showNext();

   const std::vector<Page>& getPages() const { return mPages; }
   size_t getCurrent() const { return mCurrent; }

private:
   std::vector<Page> mPages;
   size_t mCurrent = 0;
   SimObjectPtr<DummyCallbackListener> mListener;
};
} // namespace Thaumarchs
