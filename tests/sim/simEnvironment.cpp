// The console and the simulation started once for every test of this folder,
// by the same environment the console's tests use.
#include "../console/consoleEnvironment.cpp"
