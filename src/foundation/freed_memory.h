#pragma once

// The C library keeps the memory a closed page freed, for reuse, spread
// through the heap: after a day of pages it held ten megabytes and more that
// nothing used. A while after the last page change it is handed back to the
// system; what is in use stays as it is.
namespace FreedMemory {

// Asks for the hand-back a while after this call; later calls move it on.
void handBackSoon();
// How often the memory was handed back (tests wait on it).
int handedBack();

} // namespace FreedMemory
