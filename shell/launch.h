#pragma once
// Launching programs and the hand-over to the next run of the shell: the
// resume file "Page2Dsk.rsm" in the program directory tells a restarted shell
// that the menus of the previous run are still in the work directory.
//
// Resume file, one value a line:
//   work directory of the run that wrote it / mode (1 Start menu or desktop,
//   2 File Manager) / settings 1-14 / in mode 2 the File Manager's state.

// Sets the resume mode (0, 1 or 2) from the resume file. A file that is
// damaged, or whose work directory no longer holds "0.ovm" and the saved
// "PAGE2DSK" hit-region set, gives mode 0 (a fresh start). Mode 1 deletes the
// file once read. Returns the mode.
int CheckResumeFile();
