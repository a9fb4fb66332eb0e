// The console in a process forked from the main thread. The copy of the
// console-thread mutex names the parent's thread, so every call by name
// (Con::executef, a script callback of a net message) would wait for a main
// thread that is not there; adoptMainThread makes the child's one thread the
// main thread. Call it first thing in the child.
#pragma once

namespace Con
{
void adoptMainThread();
} // namespace Con
