// The textured span: one screen row sampled along a straight line across the
// track map.
//
// The sample point walks by two error accumulators, one per texture axis. An
// accumulator steps its coordinate only while it is strictly greater than the
// run length S, so pixel k of the run samples
//   U + su * n(k),   n(k) = max(0, ceil(k * du / S) - 1),
// and the last pixel reaches U + su * (du - 1), not U + su * du.
//
// Walking that pixel by pixel costs a dozen operations a pixel. Between two
// texel boundaries every pixel gets the same colour, so the walk used here
// works out from n(k) at which pixels the sample crosses into the next texel
// along either axis, and fills each stretch between two crossings in one go.
// A span the 16-bit accumulators could not carry exactly (a change so large
// that they wrap, coordinates that wrap) is walked pixel by pixel.
#include <climits>
#include <cstdint>
#include <cstring>

#include "fpu/fpu.h"
#include "gfx/screen.h"
#include "track/track.h"
#include "view/ground.h"

namespace {

// The run as its set-up leaves it, every value a 16-bit number as on the PC.
struct span_walk {
  int16_t u, v;    // sample point at the first column, fixed point
  int16_t du, dv;  // change over the run, as magnitudes
  int16_t su, sv;  // +1 or -1
  int length;      // S, last column - first column
};

// Pixel by pixel, exactly as the accumulators step, for columns first..last
// of which only first_visible..last_visible are written.
void walk_pixels(const span_walk& w, int shift, int first, int first_visible, int last_visible,
                 const uint8_t* texture, uint8_t* frame_row) {
  int16_t u = w.u, v = w.v, eu = 0, ev = 0;
  for (int c = first; c <= last_visible; ++c) {
    if (c >= first_visible) frame_row[c] = map_texel(texture, u >> shift, v >> shift);
    eu = static_cast<int16_t>(eu + w.du);
    while (eu > w.length) {
      eu = static_cast<int16_t>(eu - w.length);
      u = static_cast<int16_t>(u + w.su);
    }
    ev = static_cast<int16_t>(ev + w.dv);
    while (ev > w.length) {
      ev = static_cast<int16_t>(ev - w.length);
      v = static_cast<int16_t>(v + w.sv);
    }
  }
}

// How far one coordinate has stepped at pixel k: n(k) above.
int steps_at(int k, int change, int length) {
  const int64_t along = static_cast<int64_t>(k) * change;
  return along == 0 ? 0 : static_cast<int>((along - 1) / length);
}

// The pixels at which one axis crosses into its next texel. The coordinate
// has made n steps once n(k) >= D, that is from pixel k = D * S / change + 1
// (integer quotient) on; boundaries lie one texel, 2^shift steps, apart, so
// the pixel of the next crossing moves on by texel * S / change. Pixels are
// counted from the first one walked.
constexpr int kNever = INT32_MAX / 2;  // beyond any run, and room to add to

struct crossings {
  int next;  // pixel of the next crossing
  int rem;   // remainder of boundary * S / change
  int quot_step, rem_step;
  int change;
};

// Whether the remainder carries is as good as random, so it is added in
// rather than branched on. `moves` is 0 or 1: the crossing happened or not.
inline void advance(crossings& x, int moves) {
  x.rem += x.rem_step & -moves;
  const int carry = x.rem >= x.change;
  x.rem -= x.change & -carry;
  x.next += (x.quot_step & -moves) + carry;
}

// One texture axis on the walk: its texel and where it next changes.
struct axis_walk {
  int texel, sign;
  crossings x;
};

// The axis as it stands at pixel k of the run, with its crossings counted
// from k.
inline axis_walk start_axis(int start, int sign, int change, int length, int k, int shift) {
  const int at = start + sign * steps_at(k, change, length);
  axis_walk a{at >> shift, sign, crossings{kNever, 0, 0, 0, 1}};
  if (change == 0) return a;  // the coordinate never moves
  // The steps still to go to the next texel boundary in the direction of
  // travel, counted from the start point.
  const int t = at >> shift;
  const int boundary = sign > 0 ? ((t + 1) << shift) - start : start - (t << shift) + 1;
  const int64_t along = static_cast<int64_t>(boundary) * length;
  const int64_t next = along / change + 1 - k;
  a.x.next = next < kNever ? static_cast<int>(next) : kNever;
  a.x.rem = static_cast<int>(along % change);
  a.x.quot_step = (length << shift) / change;
  a.x.rem_step = (length << shift) % change;
  a.x.change = change;
  return a;
}

// A stretch of one colour, from..to-1, written sixteen pixels at a time.
// What goes past its end is covered by the stretch after it; the line has
// room for the last one's overshoot.
typedef uint8_t pixels16 __attribute__((vector_size(16)));
constexpr int kOvershoot = 32;

inline void paint(uint8_t* line, int from, int to, uint8_t colour) {
  const pixels16 run = pixels16{} + colour;
  std::memcpy(line + from, &run, 16);
  std::memcpy(line + from + 16, &run, 16);
  for (int i = from + 32; i < to; i += 16) std::memcpy(line + i, &run, 16);
}

// The walk from crossing to crossing of the axis that crosses more often
// (a), the other one (b) taken along.
//
// When b crosses seldom, a runs on its own from one b crossing to the next.
// When b crosses about as often as a, it crosses at most once between two a
// crossings, bar a rare second time, and is taken along without a branch:
// whether it does is as good as random.
template <bool a_is_u>
void walk_crossings(const span_walk& w, int shift, int k_first, int count, const uint8_t* texture,
                    uint8_t* line) {
  axis_walk a = a_is_u ? start_axis(w.u, w.su, w.du, w.length, k_first, shift)
                       : start_axis(w.v, w.sv, w.dv, w.length, k_first, shift);
  axis_walk b = a_is_u ? start_axis(w.v, w.sv, w.dv, w.length, k_first, shift)
                       : start_axis(w.u, w.su, w.du, w.length, k_first, shift);
  const auto colour = [&] {
    return a_is_u ? map_texel(texture, a.texel, b.texel) : map_texel(texture, b.texel, a.texel);
  };
  uint8_t c = colour();
  int i = 0;
  if (b.x.change * 4 < a.x.change) {
    for (;;) {
      const int stop = b.x.next < count ? b.x.next : count;
      while (a.x.next < stop) {
        paint(line, i, a.x.next, c);
        i = a.x.next;
        a.texel += a.sign;
        advance(a.x, 1);
        c = colour();
      }
      paint(line, i, stop, c);
      if (stop == count) return;
      i = stop;
      b.texel += b.sign;
      advance(b.x, 1);
      c = colour();
    }
  }
  for (;;) {
    const int end = a.x.next < count ? a.x.next : count;
    paint(line, i, end, c);
    const int crossed = b.x.next < end;
    const int at = crossed ? b.x.next : end;
    b.texel += b.sign & -crossed;
    advance(b.x, crossed);
    c = colour();
    paint(line, at, end, c);
    while (b.x.next < end) {
      const int again = b.x.next;
      b.texel += b.sign;
      advance(b.x, 1);
      c = colour();
      paint(line, again, end, c);
    }
    if (end == count) return;
    i = end;
    a.texel += a.sign;
    advance(a.x, 1);
    c = colour();
  }
}

// The walk is exact in whole stretches when neither accumulator nor
// coordinate ever leaves 16 bits, which is every span the game draws.
bool fits_stretches(const span_walk& w, int shift) {
  if (shift > 15) return false;
  if (w.du < 0 || w.dv < 0) return false;  // -32768 has no magnitude in 16 bits
  if (w.du + w.length > INT16_MAX || w.dv + w.length > INT16_MAX) return false;
  // At most one texel boundary a pixel along either axis.
  if (w.du > w.length << shift || w.dv > w.length << shift) return false;
  const int u_end = w.u + w.su * (w.du > 0 ? w.du - 1 : 0);
  const int v_end = w.v + w.sv * (w.dv > 0 ? w.dv - 1 : 0);
  return u_end >= INT16_MIN && u_end <= INT16_MAX && v_end >= INT16_MIN && v_end <= INT16_MAX;
}

void walk_stretches(const span_walk& w, int shift, int k_first, int k_last, const uint8_t* texture,
                    uint8_t* out) {
  const int count = k_last - k_first + 1;
  const auto walk = [&](uint8_t* line) {
    if (w.du >= w.dv)
      walk_crossings<true>(w, shift, k_first, count, texture, line);
    else
      walk_crossings<false>(w, shift, k_first, count, texture, line);
  };
  // Straight into the frame, with the pixels the last stretch runs over put
  // back afterwards; only at the frame's very end through a line of its own.
  if ((out - double_buffer) + count + kOvershoot <= kFrameBytes) {
    uint8_t beyond[kOvershoot];
    std::memcpy(beyond, out + count, kOvershoot);
    walk(out);
    std::memcpy(out + count, beyond, kOvershoot);
  } else {
    uint8_t line[kScreenWidth + kOvershoot];
    walk(line);
    std::memcpy(out, line, count);
  }
}

}  // namespace

void draw_tex_hline(int16_t row, int16_t shift, ground_span span, const uint8_t* texture) {
  const int first = span.first_column, last = span.last_column;
  // A run longer than 16 bits can count has no length to step by.
  if (last < first || last - first > INT16_MAX) return;
  if (row < 0 || row >= kScreenHeight) return;

  span_walk w{};
  w.length = last - first;
  w.du = trunc16(span.x_last - span.x_first);
  w.dv = trunc16(span.y_last - span.y_first);
  w.su = 1, w.sv = 1;
  if (w.du < 0) w.su = -1, w.du = static_cast<int16_t>(-w.du);
  if (w.dv < 0) w.sv = -1, w.dv = static_cast<int16_t>(-w.dv);
  w.u = trunc16(span.x_first);
  w.v = trunc16(span.y_first);
  // The processor takes a shift count modulo 32.
  const int s = shift & 31;

  uint8_t* frame_row = double_buffer + row * kScreenWidth;
  const int first_visible = first < 0 ? 0 : first;
  const int last_visible = last > kScreenWidth - 1 ? kScreenWidth - 1 : last;
  if (first_visible > last_visible) return;

  // One column has no length to step over: its one pixel shows the start.
  if (w.length == 0) {
    frame_row[first] = map_texel(texture, w.u >> s, w.v >> s);
    return;
  }
  if (fits_stretches(w, s))
    walk_stretches(w, s, first_visible - first, last_visible - first, texture,
                   frame_row + first_visible);
  else
    walk_pixels(w, s, first, first_visible, last_visible, texture, frame_row);
}
