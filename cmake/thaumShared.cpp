// The shared library of the engine and the game (the sanitizer build's
// tests, fuzz targets, tools and client link it): everything it holds comes
// from the two static libraries linked into it whole; this file only gives
// the library target a source of its own.
