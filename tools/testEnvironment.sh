# The environment every test run shares (sourced by ./test.sh and
# tools/stressTests.sh, not run).
#
# The leak checker's tracking of dynamically loaded libraries' thread-local
# blocks can report a bogus range for the main thread at exit (and then
# stops with a fatal error of its own). Without that tracking the blocks
# are still found as heap blocks reached from each thread's own block list.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# No session bus: without an address, D-Bus (through SDL, on an X display)
# forks to autolaunch one, and a sanitized client whose other threads hold
# the allocator's lock at that moment hangs in the child.
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/thaumarchs-tests-bus"
