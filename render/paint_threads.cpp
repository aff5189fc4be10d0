#include "render/paint_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "render/message_poll.h"

namespace dayarc {
namespace {

constexpr int DEFAULT_THREAD_CAP = 8;
constexpr int MAX_THREADS = 64;

// Workers wait for a job, take bands from a shared counter until none is
// left, and report how many they painted. They live for the rest of the
// process: the pool is never destroyed, so no thread has to be joined while
// the process is ending.
class TBandPool {
 public:
  void Run(int threads, int32_t band_count, const std::function<void(int32_t)>& paint) {
    if (threads <= 1 || band_count <= 1) {
      for (int32_t band = 0; band < band_count; ++band) {
        paint(band);
        PollMessages();
      }
      return;
    }
    // One job at a time: a frame painted from two threads at once would
    // share the workers.
    std::lock_guard<std::mutex> job_lock(job_mutex_);
    Grow(threads - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      paint_ = &paint;
      band_count_ = band_count;
      next_band_.store(0);
      done_ = 0;
      helpers_ = threads - 1;
      ++generation_;
    }
    wake_.notify_all();
    int32_t painted = 0;
    for (int32_t band; (band = next_band_.fetch_add(1)) < band_count;) {
      paint(band);
      ++painted;
      PollMessages();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_ += painted;
    finished_.wait(lock, [&] { return done_ == band_count_ && active_ == 0; });
    paint_ = nullptr;
  }

 private:
  void Grow(int workers) {
    while (static_cast<int>(workers_.size()) < workers) {
      const int index = static_cast<int>(workers_.size());
      workers_.emplace_back([this, index] { Work(index); });
    }
  }

  void Work(int index) {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int32_t)>* paint;
      int32_t band_count;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
        // Only as many workers as the job asked for take part.
        // A worker that wakes after the job has ended finds no job.
        if (index >= helpers_ || paint_ == nullptr) continue;
        paint = paint_;
        band_count = band_count_;
        ++active_;
      }
      int32_t painted = 0;
      for (int32_t band; (band = next_band_.fetch_add(1)) < band_count;) {
        (*paint)(band);
        ++painted;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ += painted;
        --active_;
      }
      finished_.notify_all();
    }
  }

  std::mutex job_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::vector<std::thread> workers_;
  const std::function<void(int32_t)>* paint_ = nullptr;
  int32_t band_count_ = 0;
  std::atomic<int32_t> next_band_{0};
  int32_t done_ = 0;
  int helpers_ = 0;
  int active_ = 0;
  uint64_t generation_ = 0;
};

TBandPool& Pool() {
  static TBandPool* pool = new TBandPool;
  return *pool;
}

std::atomic<int> set_threads{0};

}  // namespace

TThreadChoice ChoosePaintThreads(unsigned hardware_threads, const char* setting) {
  const int hardware = static_cast<int>(std::clamp<unsigned>(hardware_threads, 1, DEFAULT_THREAD_CAP));
  if (setting == nullptr || *setting == '\0') return {hardware, nullptr};
  char* end = nullptr;
  const long value = std::strtol(setting, &end, 10);
  if (*end != '\0' || value < 1 || value > MAX_THREADS) {
    return {hardware, "DAYARC_THREADS: not a whole number from 1 to 64; the hardware's count is used"};
  }
  return {static_cast<int>(value), nullptr};
}

int PaintThreads() {
  if (const int set = set_threads.load(); set > 0) return set;
  static const int program_choice = [] {
    const TThreadChoice choice = ChoosePaintThreads(std::thread::hardware_concurrency(), std::getenv("DAYARC_THREADS"));
    if (choice.error) std::fprintf(stderr, "dayarc: %s\n", choice.error);
    return choice.threads;
  }();
  return program_choice;
}

void SetPaintThreads(int threads) { set_threads.store(std::clamp(threads, 0, MAX_THREADS)); }

void RunBands(int32_t band_count, const std::function<void(int32_t band)>& paint) {
  Pool().Run(PaintThreads(), band_count, paint);
}

}  // namespace dayarc
