// Decode-ahead streams: the ring's producer side, its lock-free reads for the mix, and the streamer
// with its worker thread.
#include "platform/audio/internal/audio_stream.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace procession::detail {

// ---------------------------------------------------------------------------------------------
// AudioStream

AudioStream::AudioStream(std::string path, int channels, int frequency, int64_t frames, int64_t capacityFrames)
    : path_(std::move(path)),
      channels_(channels),
      frequency_(frequency),
      frames_(frames),
      capacity_(std::max<int64_t>(capacityFrames, 2 * kPieceFrames)),
      // Left uninitialised: no slot is read before it is written, and clearing half a mebibyte
      // would cost the play's frame a quarter of a millisecond.
      ring_(new float[static_cast<size_t>(capacity_) * static_cast<size_t>(channels)]) {}

uint32_t AudioStream::Restart(int64_t frame) {
  std::lock_guard<std::mutex> guard(lock_);
  segment_ = (segment_ + 1) & ((uint32_t{1} << (64 - kCountBits)) - 1);
  if (segment_ == 0) segment_ = 1;
  from_ = std::clamp<int64_t>(frame, 0, std::max<int64_t>(frames_ - 1, 0));
  decoded_ = 0;
  header_.store(Pack(segment_, head_), std::memory_order_release);
  written_.store(Pack(segment_, 0), std::memory_order_release);
  return segment_;
}

std::string AudioStream::TakeError() {
  if (!Failed()) return {};  // asked often: the lock only once there is something to take
  std::lock_guard<std::mutex> guard(lock_);
  if (!failed_ || errorTaken_) return {};
  errorTaken_ = true;
  return error_;
}

bool AudioStream::TakeStarvedWarning() {
  if (starvedWarned_ || StarvedFrames() == 0) return false;
  starvedWarned_ = true;
  return true;
}

bool AudioStream::HasRoom() const {
  if (Failed()) return false;
  const uint64_t header = header_.load(std::memory_order_acquire);
  const uint64_t written = written_.load(std::memory_order_acquire);
  if (SegmentOf(header) != SegmentOf(written)) return true;
  const uint64_t head = (header & kCountMask) + (written & kCountMask);
  return head < tail_.load(std::memory_order_acquire) + static_cast<uint64_t>(capacity_);
}

int64_t AudioStream::Fill(int64_t maxFrames, uint64_t until) {
  // One piece a lock, so a restart on the game thread waits for one piece at most.
  int64_t total = 0;
  while (total < maxFrames) {
    std::lock_guard<std::mutex> guard(lock_);
    const int64_t got = FillLocked(std::min(kPieceFrames, maxFrames - total), until);
    if (got == 0) break;
    total += got;
  }
  return total;
}

int64_t AudioStream::FillSegment(uint32_t segment, uint64_t until) {
  int64_t total = 0;
  for (;;) {
    std::lock_guard<std::mutex> guard(lock_);
    if (segment_ != segment) return total;
    const int64_t got = FillLocked(kPieceFrames, until);
    if (got == 0) return total;
    total += got;
  }
}

int64_t AudioStream::FillLocked(int64_t maxFrames, uint64_t until) {
  if (failed_ || segment_ == 0 || frames_ <= 0) return 0;
  int64_t total = 0;
  while (total < maxFrames && decoded_ < until) {
    const uint64_t tail = tail_.load(std::memory_order_acquire);
    const uint64_t limit = tail + static_cast<uint64_t>(capacity_);
    if (head_ >= limit) break;
    const int64_t at = from_ + static_cast<int64_t>(decoded_);  // in play order, past the end while looping
    const int64_t clipFrame = at % frames_;
    // Not looping, the stream ends with the lap it is on.
    if (clipFrame == 0 && at > 0 && !loop_.load(std::memory_order_relaxed)) break;
    std::string error;
    if (!reader_) {
      reader_ = ClipReader::Open(path_, channels_, frequency_, frames_, error);
      readerAt_ = 0;
    }
    if (reader_ && readerAt_ != clipFrame) {
      if (reader_->Seek(clipFrame, error))
        readerAt_ = clipFrame;
      else
        reader_.reset();
    }
    int64_t got = 0;
    if (reader_) {
      const int64_t slot = static_cast<int64_t>(head_ % static_cast<uint64_t>(capacity_));
      const int64_t n =
          std::min({maxFrames - total, static_cast<int64_t>(limit - head_), capacity_ - slot, frames_ - clipFrame,
                    static_cast<int64_t>(std::min<uint64_t>(until - decoded_, uint64_t{1} << 40))});
      got = reader_->Read(ring_.get() + slot * channels_, n, error);
      if (got == 0)
        error = "the file ends after " + std::to_string(clipFrame) + " of " + std::to_string(frames_) + " frames";
    }
    if (got <= 0) {
      failed_ = true;
      error_ = error;
      reader_.reset();
      failedFlag_.store(true, std::memory_order_release);
      break;
    }
    head_ += static_cast<uint64_t>(got);
    decoded_ += static_cast<uint64_t>(got);
    readerAt_ += got;
    total += got;
    written_.store(Pack(segment_, decoded_), std::memory_order_release);
  }
  return total;
}

bool AudioStream::Bind(StreamCursor& cursor) const {
  const uint64_t header = header_.load(std::memory_order_acquire);
  if (SegmentOf(header) != cursor.segment) return false;
  cursor.base = header & kCountMask;
  cursor.written = 0;
  cursor.bound = true;
  // The segment starts where the producer's writing stood, never below what is already released.
  cursor.released = std::max(cursor.released, cursor.base);
  return true;
}

bool AudioStream::Refresh(StreamCursor& cursor) const {
  const uint64_t written = written_.load(std::memory_order_acquire);
  if (SegmentOf(written) != cursor.segment) return false;
  cursor.written = written & kCountMask;
  return true;
}

const float* AudioStream::Frame(StreamCursor& cursor, int64_t q) const {
  if (q < 0 || !cursor.bound) return nullptr;
  const auto frame = static_cast<uint64_t>(q);
  if (frame >= cursor.written && (!Refresh(cursor) || frame >= cursor.written)) return nullptr;
  const uint64_t slot = cursor.base + frame;
  if (slot < cursor.released) return nullptr;
  return ring_.get() + static_cast<size_t>(slot % static_cast<uint64_t>(capacity_)) * static_cast<size_t>(channels_);
}

int64_t AudioStream::Contiguous(StreamCursor& cursor, int64_t q) const {
  if (!Frame(cursor, q)) return 0;
  const uint64_t slot = cursor.base + static_cast<uint64_t>(q);
  const auto toEnd = static_cast<int64_t>(static_cast<uint64_t>(capacity_) - slot % static_cast<uint64_t>(capacity_));
  return std::min(static_cast<int64_t>(cursor.written) - q, toEnd);
}

void AudioStream::Release(StreamCursor& cursor, int64_t q) {
  if (!cursor.bound) return;
  const uint64_t slot = cursor.base + static_cast<uint64_t>(std::max<int64_t>(q, 0));
  if (slot <= cursor.released) return;
  // Only the mix writes the tail, and never backwards: a segment's first slot is at or above every
  // slot released before it began.
  cursor.released = slot;
  tail_.store(slot, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// AudioStreamer

namespace {
#ifdef PROCESSION_AUDIO_NO_THREADS
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif
// How often the worker looks at the rings when nothing wakes it: well inside what a ring holds.
constexpr auto kWorkerPeriod = std::chrono::milliseconds(10);
}  // namespace

AudioStreamer::AudioStreamer(AudioStreamFill fill) : mode_(kThreads ? fill : AudioStreamFill::Manual) {}

AudioStreamer::~AudioStreamer() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void AudioStreamer::SetWorkerAllowed(bool allowed) {
  std::thread stopping;
  {
    std::lock_guard<std::mutex> guard(lock_);
    workerAllowed_ = allowed;
    if (!allowed && worker_.joinable()) {
      stop_ = true;
      stopping = std::move(worker_);
    }
  }
  if (stopping.joinable()) {
    wake_.notify_all();
    stopping.join();
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = false;
  }
}

void AudioStreamer::Add(const std::shared_ptr<AudioStream>& stream) {
  std::lock_guard<std::mutex> guard(lock_);
  std::erase_if(streams_, [](const std::weak_ptr<AudioStream>& s) { return s.expired(); });
  streams_.push_back(stream);
  if (mode_ != AudioStreamFill::Worker || !workerAllowed_ || worker_.joinable()) return;
  try {
    worker_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    // No thread to be had: the streams are filled by FillDue and by the mix on the game thread.
  }
}

void AudioStreamer::Wake() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    woken_ = true;
  }
  wake_.notify_one();
}

std::vector<std::shared_ptr<AudioStream>> AudioStreamer::Live() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::shared_ptr<AudioStream>> live;
  live.reserve(streams_.size());
  for (const auto& s : streams_)
    if (auto stream = s.lock()) live.push_back(std::move(stream));
  return live;
}

size_t AudioStreamer::LiveStreams() { return Live().size(); }

void AudioStreamer::FillDue() {
  for (const auto& stream : Live()) stream->Fill(kDueFrames);
}

void AudioStreamer::Work() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!stop_) {
    woken_ = false;
    guard.unlock();
    {
      // The worker holds the streams only while it fills them: the last owner may be this thread,
      // which then frees the ring here.
      auto live = Live();
      for (const auto& stream : live) stream->Fill(stream->CapacityFrames());
    }
    guard.lock();
    wake_.wait_for(guard, kWorkerPeriod, [this] { return stop_ || woken_; });
  }
}

}  // namespace procession::detail
