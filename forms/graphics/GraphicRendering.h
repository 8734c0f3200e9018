// One rendering of a graphic by an image peer, drawn on a helper thread from a copy of the
// graphic that shares its decoded data: the window goes on answering meanwhile, the graphic it
// shows may be replaced, and a window that goes gives the drawing up.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "forms/graphics/Canvas.h"
#include "forms/graphics/Graphic.h"

namespace forms {

// The toolkit's part, what the rendering draws into, is the peer's: it derives from this
// class, draws in Draw, and runs Run on the helper thread it starts.
class GraphicRendering {
 public:
  explicit GraphicRendering(const TGraphic& graphic) : graphic_(graphic.Clone()) {}
  virtual ~GraphicRendering() = default;
  GraphicRendering(const GraphicRendering&) = delete;
  GraphicRendering& operator=(const GraphicRendering&) = delete;

  // On the helper thread: draws the copy, then marks the rendering done (failed when the
  // drawing raised) and wakes whoever waits for it.
  void Run();

  // Gives the drawing up: a metafile stops between records, a picture still decoding at its
  // next wait for rows. The peer then waits for its thread.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // True once done; waits at most `most` when given, else as long as it takes.
  bool WaitUntilDone(std::optional<std::chrono::milliseconds> most) const;
  bool Done() const { return WaitUntilDone(std::chrono::milliseconds{0}); }
  // Whether what was drawn is the picture: done, and neither failed nor given up (where it
  // is not, the window's colour shows).
  bool Succeeded() const { return Done() && !failed_ && !Cancelled(); }

 protected:
  // Draws `graphic` into the rendering's target; asks `cancelled` where it can stop early.
  virtual void Draw(const TGraphic& graphic, const std::atomic<bool>& cancelled) = 0;

 private:
  const std::unique_ptr<TGraphic> graphic_;
  std::atomic<bool> cancelled_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable finished_;
  bool done_ = false;    // guarded by mutex_
  bool failed_ = false;  // written before done_, read once it is set
};

// A canvas of a toolkit whose drawing may be given up: a metafile's playback then stops
// between records.
template <class Canvas>
class CancellableCanvas : public Canvas {
 public:
  template <class... Args>
  explicit CancellableCanvas(const std::atomic<bool>& cancelled, Args&&... args)
      : Canvas(std::forward<Args>(args)...), cancelled_(cancelled) {}
  bool Cancelled() const override { return cancelled_.load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool>& cancelled_;
};

}  // namespace forms
