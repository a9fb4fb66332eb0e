/*
 * Shows a list of pages as a chain of callbacks: start resets mCurrent, the index of the next
 * page, and showNext opens that page's box with the listener as its callback target. Closing the
 * box leads through onBoxClosed back to showNext, until the index reaches the number of pages.
 */
#include "stormgild/gui/lobby/frame/messageBoxSequence.h"

#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(DummyCallbackListener);

void DummyCallbackListener::onBoxClosed()
{
   if (std::shared_ptr<MessageBoxSequence> sequence = mSequence.lock())
      sequence->showNext();
}

MessageBoxSequence::~MessageBoxSequence()
{
   deleteScreenChild(mListener);
}

void MessageBoxSequence::addPage(const std::string& caption, const std::string& text,
                                 const std::string& picture, const std::string& voice)
{
   mPages.push_back({caption, text, GuiMessageBox::TypeInformation, picture, voice});
}

void MessageBoxSequence::start()
{
   // A restart reuses the listener.
   if (!mListener)
      mListener = registerOrDelete(new DummyCallbackListener(weak_from_this()));
   mCurrent = 0;
   showNext();
}

// The box's scripts may release this sequence; it stays alive to the end.
void MessageBoxSequence::showNext()
{
   std::shared_ptr<MessageBoxSequence> keep = shared_from_this();
   if (mCurrent >= mPages.size())
      return;
   // The page is copied and the index moved on before the box exists, so code run by the box finds
   // the sequence already at the following page.
   const Page page = mPages[mCurrent++];
   auto* box = new GuiMessageBox(page.caption, page.text, page.type, page.picture, page.voice);
   box->mYesCallback.bind(mListener.getObject(), &DummyCallbackListener::onBoxClosed);
   SimObjectPtr<GuiMessageBox> shown = registerOrDelete(box);
   if (!shown)
      return;
   // With three pages, the third call takes index 2 and leaves mCurrent at 3, which marks the last
   // page.
   const bool last = mCurrent == mPages.size();
   shown->setOkText(screenPhrase(last ? "gui_close" : "gui_proceed"));
   if (shown)
      shown->attachToScreen();
}
} // namespace Thaumarchs
