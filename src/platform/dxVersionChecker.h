// Start-up checks of the graphics driver's capabilities. The graphics device
// renders through OpenGL here, so there is no DirectX runtime to require: the
// version check always passes, and there is no vertical-sync control to set.
#pragma once

namespace DXVersionChecker
{
// True when the installed graphics runtime is recent enough; always true here.
bool check();
} // namespace DXVersionChecker

namespace Platform
{
// Forwards the flag to the platform's vertical-sync control and answers its
// result; this platform has none, so it answers false. Backs the script
// function setVerticalSync(enabled).
bool setVerticalSync(bool enabled);
} // namespace Platform
