// A small pool of threads that paint bands of rows. The calling thread
// paints too and alone serves the message poll, between bands; the workers
// never touch it. With one thread the same code runs serially, band after
// band.
#pragma once

#include <cstdint>
#include <functional>

namespace dayarc {

// The thread count the program uses: DAYARC_THREADS (1 to 64) when set,
// otherwise the hardware's threads, at most 8 (more gain little on frames
// this size), and 1 on a machine with one. An unusable value is an error
// that names the setting; the count then follows the hardware.
struct TThreadChoice {
  int threads;
  const char* error;  // nullptr when the setting was understood
};
TThreadChoice ChoosePaintThreads(unsigned hardware_threads, const char* setting);

// The count in use; the first call reads DAYARC_THREADS (and says once on
// the standard error stream when it cannot be understood).
int PaintThreads();
// Sets the count (benchmarks, tests); 0 goes back to the program's choice.
void SetPaintThreads(int threads);

// Calls paint(band) for every band from 0 to band_count - 1, each exactly
// once, on up to PaintThreads() threads, and returns when all are done. The
// calling thread polls the message queue after each band it paints.
void RunBands(int32_t band_count, const std::function<void(int32_t band)>& paint);

}  // namespace dayarc
