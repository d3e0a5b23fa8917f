#include "tools/replay/gif_file.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "machine/pc_timer.h"

namespace {

// The longest delay one frame can carry; a longer still stretch is split.
constexpr long kMaxDelayCs = 65535;

bool failed(gif_animation* gif, int code, std::string* error) {
  // A write the system refused is told in its words, not giflib's.
  *error = gif->path + ": cannot write the animation: " +
           (gif->error ? std::strerror(gif->error) : GifErrorString(code));
  return false;
}

// giflib's output: gathered, to be written at the frame's end.
int gather(GifFileType* f, const GifByteType* bytes, int count) {
  gif_animation* gif = static_cast<gif_animation*>(f->UserData);
  if (gif->error) return 0;
  gif->out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  return count;
}

// Writes what giflib has given since the last whole frame.
bool flush_whole(gif_animation* gif, std::string* error) {
  size_t at = 0;
  while (!gif->error && at < gif->out.size()) {
    const ssize_t n = write(gif->fd, gif->out.data() + at, gif->out.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) gif->error = n < 0 ? errno : EIO;
    if (n > 0) at += static_cast<size_t>(n);
  }
  gif->out.clear();
  if (gif->error) return failed(gif, 0, error);
  gif->whole_bytes = lseek(gif->fd, 0, SEEK_CUR);
  return true;
}

bool write_pending(gif_animation* gif, std::string* error) {
  GifFileType* f = gif->file;
  do {
    GraphicsControlBlock gcb;
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = static_cast<int>(std::min(gif->delay_cs, kMaxDelayCs));
    gcb.TransparentColor = gif->transparent;
    gif->delay_cs -= gcb.DelayTime;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&gcb, extension);
    if (EGifPutExtension(f, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK)
      return failed(gif, f->Error, error);
    if (EGifPutImageDesc(f, gif->left, gif->top, gif->width, gif->height, false, nullptr) != GIF_OK)
      return failed(gif, f->Error, error);
    for (int y = 0; y < gif->height; ++y)
      if (EGifPutLine(f, gif->pending.data() + y * gif->width, gif->width) != GIF_OK)
        return failed(gif, f->Error, error);
    // A stretch too long for one frame goes on as a frame of no change.
    gif->left = gif->top = 0;
    gif->width = gif->height = 1;
    gif->transparent = gif->shown[0] == 0 ? 1 : 0;
    gif->pending.assign(1, static_cast<uint8_t>(gif->transparent));
  } while (gif->delay_cs > 0);
  gif->has_pending = false;
  return flush_whole(gif, error);
}

}  // namespace

long tick_delay_cs(long frame) {
  // Hundredths of a second since the start at tick f, 65536 x 100 / 1193182
  // a tick, rounded down: consecutive differences are the delays.
  constexpr long long kNum = kPulsesPerTick * 100, kDen = kTimerHz;
  return static_cast<long>((frame + 1) * kNum / kDen - frame * kNum / kDen);
}

bool gif_open(gif_animation* gif, const std::string& path, picture_size size,
              const uint8_t palette[256][3], std::string* error) {
  gif->path = path;
  gif->size = size;
  gif->shown.assign(static_cast<size_t>(size.width) * size.height, 0);
  // Made with the usual permissions; giflib's own opening keeps it private.
  gif->fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (gif->fd < 0) {
    *error = path + ": cannot write the animation: " + std::strerror(errno);
    return false;
  }
  int code = 0;
  gif->file = EGifOpen(gif, gather, &code);
  if (!gif->file) {
    close(gif->fd);
    gif->fd = -1;
    return failed(gif, code, error);
  }
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {palette[i][0], palette[i][1], palette[i][2]};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif->file, true);
  const bool ok = EGifPutScreenDesc(gif->file, size.width, size.height, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!ok) return failed(gif, gif->file->Error, error);
  // Loop for ever: the application extension that viewers look for.
  static const GifByteType kLoop[3] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif->file, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif->file, 11, "NETSCAPE2.0") != GIF_OK ||
      EGifPutExtensionBlock(gif->file, 3, kLoop) != GIF_OK ||
      EGifPutExtensionTrailer(gif->file) != GIF_OK)
    return failed(gif, gif->file->Error, error);
  return flush_whole(gif, error);
}

bool gif_add_frame(gif_animation* gif, const uint8_t* pixels, long delay_cs, std::string* error) {
  const int w = gif->size.width, h = gif->size.height;
  const uint8_t* shown = gif->shown.data();
  int left = 0, top = 0, right = w - 1, bottom = h - 1;
  if (gif->started) {
    // The rectangle round every pixel that differs from what is shown.
    left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
      const uint8_t* now = pixels + y * w;
      const uint8_t* was = shown + y * w;
      if (std::memcmp(now, was, w) == 0) continue;
      int x0 = 0, x1 = w - 1;
      while (now[x0] == was[x0]) ++x0;
      while (now[x1] == was[x1]) --x1;
      left = std::min(left, x0), right = std::max(right, x1);
      top = std::min(top, y), bottom = y;
    }
    if (right < 0) {
      // Nothing changed: the frame before stays up longer.
      gif->delay_cs += delay_cs;
      return true;
    }
  }
  if (gif->has_pending && !write_pending(gif, error)) return false;

  gif->left = left, gif->top = top;
  gif->width = right - left + 1, gif->height = bottom - top + 1;
  gif->pending.resize(static_cast<size_t>(gif->width) * gif->height);
  // "Unchanged" needs a colour that no changed pixel of the rectangle has.
  bool used[256] = {};
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (!gif->started || pixels[y * w + x] != shown[y * w + x]) used[pixels[y * w + x]] = true;
  gif->transparent = -1;
  if (gif->started)
    for (int c = 255; c >= 0 && gif->transparent < 0; --c)
      if (!used[c]) gif->transparent = c;
  for (int y = top; y <= bottom; ++y) {
    uint8_t* out = gif->pending.data() + (y - top) * gif->width;
    for (int x = left; x <= right; ++x) {
      const uint8_t now = pixels[y * w + x];
      const bool same = gif->transparent >= 0 && now == shown[y * w + x];
      out[x - left] = same ? static_cast<uint8_t>(gif->transparent) : now;
    }
    std::memcpy(gif->shown.data() + y * w + left, pixels + y * w + left, gif->width);
  }
  gif->delay_cs = delay_cs;
  gif->has_pending = true;
  gif->started = true;
  return true;
}

bool gif_close(gif_animation* gif, std::string* error) {
  if (!gif->file) return true;
  bool ok = true;
  if (gif->error)
    ok = failed(gif, 0, error);
  else if (gif->has_pending)
    ok = write_pending(gif, error);
  if (!ok) {
    // Back to the last whole frame, where the animation's end can go: a
    // regular file is cut (which frees the room the end needs); whatever
    // else it is keeps what it took.
    if (ftruncate(gif->fd, gif->whole_bytes) == 0) lseek(gif->fd, gif->whole_bytes, SEEK_SET);
    gif->out.clear();
    gif->error = 0;
  }
  int code = 0;
  // The end of the animation, through gather, then to the file.
  const bool closed = EGifCloseFile(gif->file, &code) == GIF_OK;
  gif->file = nullptr;
  std::string ignored;
  const bool ended = closed && flush_whole(gif, ok ? error : &ignored);
  if (ok && !closed) ok = failed(gif, code, error);
  ok &= ended;
  if (close(gif->fd) != 0 && ok) {
    gif->error = errno;
    ok = failed(gif, 0, error);
  }
  gif->fd = -1;
  return ok;
}
