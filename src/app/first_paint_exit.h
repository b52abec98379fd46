#pragma once

// A benchmark's switch, off unless QUORVEL_EXIT_AFTER_FIRST_PAINT is set:
// once the first window has painted, "first-paint" is written to standard
// output; the given number of milliseconds later (0: at once) the resident
// memory is written as "rss-kb N" and the program quits. The start-up
// benchmark times the client and a bare window with it.
namespace FirstPaintExit {
// Call once the application object exists.
void installFromEnvironment();
// The process's resident memory now (VmRSS), in kB; 0 when unknown.
long residentKb();
}
