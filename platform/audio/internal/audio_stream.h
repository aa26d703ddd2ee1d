#pragma once
// Music played from a decode-ahead buffer instead of a whole decode. Internal to the platform layer.
//   ClipReader     a clip's file read in pieces from any frame (implemented beside the whole decode)
//   StreamCursor   where one voice reads a stream; mixing side only
//   AudioStream    one play's ring of decoded frames, filled by a producer, read lock-free by the mix
//   AudioStreamer  the live streams of one mixer and the worker thread that fills them
//
// A stream holds a run of consecutive frames in play order, split into segments: every play or jump
// starts a new segment at a clip frame, and the frames after the clip's last are the clip's first
// again while the stream loops. Segment frame q of a voice is its clip frame f plus the voice's
// lap offset (laps × length − the segment's first frame). The ring's slots are counted from the
// stream's start and never reused before the mix has released them, so a segment begun while the
// mix still reads the one before writes only into slots the mix no longer needs.
//
// Locks: the producer side (fills, restarts) is serialised by a mutex that whoever fills holds for
// one piece at a time: the worker, the game thread's FillStreams, or the mix itself when it runs on
// the game thread (the null output), which decodes what it needs before reading it so its output
// never depends on a thread's timing. The mix on a device's thread never takes it: it reads the
// published counts through atomics and hears silence for what is not there yet.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"

namespace procession::detail {

class ClipReader {
 public:
  virtual ~ClipReader() = default;
  // Opens the file `clip` was opened from, checking it still has the clip's format and length;
  // nullptr with `error` (what went wrong, without the file's name) otherwise.
  static std::unique_ptr<ClipReader> Open(const std::string& path, int channels, int frequency, int64_t frames,
                                          std::string& error);
  // Moves to clip frame `frame` (0 ≤ frame < the clip's length); reads then go on from there.
  virtual bool Seek(int64_t frame, std::string& error) = 0;
  // Up to `frames` frames from the current frame, interleaved, into `out`: the same values the
  // whole decode holds for them. 0 at the clip's end; -1 with `error` when the file cannot be read.
  virtual int64_t Read(float* out, int64_t frames, std::string& error) = 0;
};

struct StreamCursor {
  uint32_t segment = 0;
  bool bound = false;     // the segment's first slot is known
  bool started = false;   // the segment's first frame has been heard: a gap from now on is silence
  uint64_t base = 0;      // the ring slot of the segment's frame 0
  uint64_t written = 0;   // segment frames published, as last read
  uint64_t released = 0;  // slots below it may have been written again
  int64_t lapBase = 0;    // segment frame = clip frame + lapBase
};

class AudioStream {
 public:
  // 2^16 frames: 1.4 s at 48 kHz, half a mebibyte in stereo.
  static constexpr int64_t kDefaultCapacityFrames = int64_t{1} << 16;
  // What one decode call is asked for: small enough that a fill holds the lock briefly.
  static constexpr int64_t kPieceFrames = 4096;

  AudioStream(std::string path, int channels, int frequency, int64_t frames,
              int64_t capacityFrames = kDefaultCapacityFrames);
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  int Channels() const { return channels_; }
  int64_t Frames() const { return frames_; }
  int64_t CapacityFrames() const { return capacity_; }

  // ---- game thread ----
  // Starts a new segment at clip frame `frame` and returns its number; what the ring holds of the
  // segment before it stays readable until the mix moves on.
  uint32_t Restart(int64_t frame);
  // Whether the frames after the clip's last are decoded again from its first.
  void SetLoop(bool loop) { loop_.store(loop, std::memory_order_relaxed); }
  // Taken once: the reason the file could not be read to the end, and the frames the mix had to
  // play as silence because they were not decoded in time.
  std::string TakeError();
  int64_t StarvedFrames() const { return starved_.load(std::memory_order_relaxed); }
  // True the first time it is asked after frames were starved.
  bool TakeStarvedWarning();

  // ---- producer (any thread but a device's) ----
  // Decodes pieces of the newest segment until the ring is full, `maxFrames` have been decoded, or
  // the segment's `until` frames are there; returns the frames decoded.
  int64_t Fill(int64_t maxFrames, uint64_t until = UINT64_MAX);
  // The same for segment `segment` only; nothing when a newer one has begun.
  int64_t FillSegment(uint32_t segment, uint64_t until);
  // Whether a fill would decode anything (approximate: read without the lock).
  bool HasRoom() const;

  // ---- mixing side: lock-free ----
  // Finds where the cursor's segment starts; false while the producer has not begun it.
  bool Bind(StreamCursor& cursor) const;
  // The frame at segment frame `q`, or nullptr when it is not decoded (or already released).
  const float* Frame(StreamCursor& cursor, int64_t q) const;
  // How many frames from segment frame `q` on are decoded and lie one after another in memory.
  int64_t Contiguous(StreamCursor& cursor, int64_t q) const;
  // The mix no longer needs the segment's frames before `q`: the producer may reuse their slots.
  void Release(StreamCursor& cursor, int64_t q);
  // Whether the file failed: nothing more will be decoded.
  bool Failed() const { return failedFlag_.load(std::memory_order_acquire); }
  void AddStarved(int64_t frames) { starved_.fetch_add(frames, std::memory_order_relaxed); }

 private:
  static constexpr int kCountBits = 40;
  static constexpr uint64_t kCountMask = (uint64_t{1} << kCountBits) - 1;
  static uint64_t Pack(uint32_t segment, uint64_t count) {
    return (static_cast<uint64_t>(segment) << kCountBits) | (count & kCountMask);
  }
  static uint32_t SegmentOf(uint64_t packed) { return static_cast<uint32_t>(packed >> kCountBits); }
  // Refreshes the cursor's count of published frames; false when its segment is no longer published.
  bool Refresh(StreamCursor& cursor) const;
  int64_t FillLocked(int64_t maxFrames, uint64_t until);

  const std::string path_;
  const int channels_;
  const int frequency_;
  const int64_t frames_;
  const int64_t capacity_;
  std::unique_ptr<float[]> ring_;  // capacity_ frames; slot s holds frame s mod capacity_

  // Published by the producer: the newest segment's number and first slot, and its frames decoded.
  std::atomic<uint64_t> header_{0};
  std::atomic<uint64_t> written_{0};
  // Published by the mix: every slot below it may be written again.
  std::atomic<uint64_t> tail_{0};
  std::atomic<bool> loop_{false};
  std::atomic<int64_t> starved_{0};
  std::atomic<bool> failedFlag_{false};

  // Producer side, under lock_.
  std::mutex lock_;
  std::unique_ptr<ClipReader> reader_;
  bool failed_ = false;
  std::string error_;
  bool errorTaken_ = false;
  bool starvedWarned_ = false;  // game thread
  uint32_t segment_ = 0;
  int64_t from_ = 0;       // the segment's first clip frame
  uint64_t decoded_ = 0;   // the segment's frames written
  uint64_t head_ = 0;      // the next slot to write
  int64_t readerAt_ = -1;  // the clip frame the reader stands at; -1: seek first
};

// How streams are filled: by a worker thread of the streamer's, or only by FillDue calls (a platform
// without threads calls AudioSystem::FillStreams between frames). The mix on the game thread decodes
// what it needs itself in either mode.
class AudioStreamer {
 public:
  // Frames one FillDue call decodes at most for one stream: a few milliseconds of work at most,
  // and far more than a frame plays.
  static constexpr int64_t kDueFrames = 2 * AudioStream::kPieceFrames;

  explicit AudioStreamer(AudioStreamFill fill);
  ~AudioStreamer();
  AudioStreamer(const AudioStreamer&) = delete;
  AudioStreamer& operator=(const AudioStreamer&) = delete;

  AudioStreamFill Mode() const { return mode_; }
  // Whether a worker may be started (the null output decodes on the game thread instead).
  void SetWorkerAllowed(bool allowed);
  // Game thread. Keeps `stream` filled while anything else keeps it alive.
  void Add(const std::shared_ptr<AudioStream>& stream);
  // Wakes the worker at once (a play or a jump wants its first frames).
  void Wake();
  // Decodes, for every live stream, what its ring has room for, up to kDueFrames each.
  void FillDue();
  size_t LiveStreams();

 private:
  void Work();
  std::vector<std::shared_ptr<AudioStream>> Live();

  const AudioStreamFill mode_;
  std::mutex lock_;  // the list and the worker's state
  std::condition_variable wake_;
  std::vector<std::weak_ptr<AudioStream>> streams_;
  bool workerAllowed_ = true;
  bool stop_ = false;
  bool woken_ = false;
  std::thread worker_;
};

}  // namespace procession::detail
