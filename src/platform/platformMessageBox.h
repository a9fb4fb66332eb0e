// Modal message boxes. Until the game window exists they are texts on the
// standard error stream; a Retry/Cancel or Yes/No box without a terminal to
// answer on answers Cancel or No. The box blocks the calling thread until
// answered. A script run without anyone to answer (a test) sets
// "$Platform::messageBoxAnswer" to "Yes" or "No": Yes/No boxes then print
// their title and text on the standard error stream and take that answer.
#pragma once

namespace Platform
{
enum class MessageBoxIcon
{
   Information,
   Warning,
};

// Shows title and text with an OK button.
void messageBoxOK(const char* title, const char* text, MessageBoxIcon icon = MessageBoxIcon::Information);
// Shows title and text with Retry and Cancel buttons; true when Retry was chosen.
bool messageBoxRetryCancel(const char* title, const char* text);
// Shows title and text with Yes and No buttons and the warning icon; true
// when Yes was chosen.
bool messageBoxYesNo(const char* title, const char* text);
} // namespace Platform
