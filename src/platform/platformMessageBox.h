// Modal message boxes. Until the game window exists they are texts on the
// standard error stream; a Retry/Cancel box without a terminal to answer on
// answers Cancel. The box blocks the calling thread until answered.
#pragma once

namespace Platform
{
// Shows title and text with an OK button.
void messageBoxOK(const char* title, const char* text);
// Shows title and text with Retry and Cancel buttons; true when Retry was chosen.
bool messageBoxRetryCancel(const char* title, const char* text);
} // namespace Platform
