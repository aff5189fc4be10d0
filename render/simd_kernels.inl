// The fast rows, written once for the lane type V (simd_lanes_*.h) and
// compiled once per instruction set inside that file's own namespace. They
// must give the bytes of the reference rows in kernels_scalar.cpp; where
// their arithmetic cannot promise that, they call the reference for the
// pixel. Nothing here may use an inline function from a shared header: a
// copy compiled for a wider instruction set could be linked in its place.

// Every colour word as the 16-bit channels of a half step, in the byte
// order of an RGBA pixel.
static V::W ColorLanes(uint32_t color) {
  const uint32_t bytes = ((color >> 16) & 0xFFu) | (color & 0xFF00u) | ((color & 0xFFu) << 16) | (color & 0xFF000000u);
  return V::Low(V::Set1(static_cast<int32_t>(bytes)));
}

// The colour word a moved towards b by w / 256 in each of its four bytes,
// as BlendColor does; here, since no function of a shared header may be
// used.
static uint32_t BlendWord(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t channel = (((a >> shift) & 0xFFu) * (255 - w) + ((b >> shift) & 0xFFu) * w) >> 8;
    out |= (channel & 0xFFu) << shift;
  }
  return out;
}

// a moved towards b by w / 256 in every channel: (a (255 - w) + b w) >> 8,
// which never leaves 16 bits.
static V::W BlendLanes(V::W a, V::W b, V::W w) {
  return V::Shr8(V::Add16(V::Mul16(a, V::Sub16(V::Set16(255), w)), V::Mul16(b, w)));
}

// Weights 0 to 255, one per pixel, as the channels of the two halves.
static V::W WeightLow(V::I w) { return V::LowLanes(V::Or(w, V::ShiftLeft16(w))); }
static V::W WeightHigh(V::I w) { return V::HighLanes(V::Or(w, V::ShiftLeft16(w))); }

// --- Day background --------------------------------------------------------

// atan(z) for 0 <= z <= 1: Abramowitz and Stegun 4.4.49, error below 2e-8,
// the polynomial in z^2 evaluated by Estrin's scheme so that its
// multiplications do not wait on one another.
static inline __attribute__((always_inline)) V::F AtanUnit(V::F z) {
  const V::F u = V::MulF(z, z);
  const V::F u2 = V::MulF(u, u);
  const V::F u4 = V::MulF(u2, u2);
  const V::F p01 = V::AddF(V::SetF(1.0f), V::MulF(u, V::SetF(-0.3333314528f)));
  const V::F p23 = V::AddF(V::SetF(0.1999355085f), V::MulF(u, V::SetF(-0.1420889944f)));
  const V::F p45 = V::AddF(V::SetF(0.1065626393f), V::MulF(u, V::SetF(-0.0752896400f)));
  const V::F p67 = V::AddF(V::SetF(0.0429096138f), V::MulF(u, V::SetF(-0.0161657367f)));
  const V::F p03 = V::AddF(p01, V::MulF(u2, p23));
  const V::F p47 = V::AddF(p45, V::MulF(u2, p67));
  const V::F p08 = V::AddF(p03, V::MulF(u4, V::AddF(p47, V::MulF(u4, V::SetF(0.0028662257f)))));
  return V::MulF(p08, z);
}

// The ray phase in degrees as the reference computes it, within
// RAY_PHASE_ERROR_DEG, for pixels dx, dy (exact in float) from the sun.
// Everything after the arc tangent works in degrees of at most 180, so
// that no constant of pi and no sum beyond 180 adds its rounding.
static inline __attribute__((always_inline)) V::F RayPhase(V::F dx, V::F dy) {
  const V::F ax = V::AbsF(dx);
  const V::F ay = V::AbsF(dy);
  const V::F big = V::MaxF(ax, ay);
  const V::F small = V::MinF(ax, ay);
  // small / big from the reciprocal estimate (relative error at most
  // 1.5 2^-12) and one Newton step. The sun's own pixel has 0 / 0; atan2
  // gives 0 there.
  const V::F r0 = V::RcpF(big);
  const V::F r = V::MulF(r0, V::SubF(V::SetF(2.0f), V::MulF(big, r0)));
  const V::F z = V::AndF(V::MulF(small, r), V::GreaterF(big, V::SetF(0.0f)));
  V::F angle = V::MulF(AtanUnit(z), V::SetF(57.2957795131f));
  angle = V::SelectF(V::GreaterF(ay, ax), V::SubF(V::SetF(90.0f), angle), angle);
  angle = V::SelectF(V::LessF(dx, V::SetF(0.0f)), V::SubF(V::SetF(180.0f), angle), angle);
  angle = V::XorF(angle, V::AndF(dy, V::SetF(-0.0f)));
  // fmod(a + 360, 36) as a - 36 k with k = trunc(a / 36), exact, and 36
  // added where that is negative. The quotient may come out one off right
  // at a sector's end, where the phase is then just below 0 or just above
  // 36: both lie in a gap, as the reference's does.
  const V::F sectors = V::FromI(V::TruncF(V::MulF(angle, V::SetF(1.0f / 36.0f))));
  const V::F phase = V::SubF(angle, V::MulF(sectors, V::SetF(36.0f)));
  return V::AddF(phase, V::AndF(V::LessF(phase, V::SetF(0.0f)), V::SetF(36.0f)));
}

// The ray weight before its truncation, 60 + slope atan(v / u), within a
// ramp: (u, v) is the pixel's offset turned by the ramp's middle direction
// (c, s), and atan comes from z - z^3 / 3 + z^5 / 5 (see
// RAY_RAMP_ERROR_DEG). *reached tells whether every lane lies within
// RAY_RAMP_REACH of the middle and on its side of the sun; where one does
// not, the estimate means nothing.
static inline __attribute__((always_inline)) V::F RampWeight(V::F dx, V::F dy, float c, float s, float slope,
                                                            bool* reached) {
  const V::F cv = V::SetF(c);
  const V::F sv = V::SetF(s);
  const V::F u = V::AddF(V::MulF(dx, cv), V::MulF(dy, sv));
  const V::F v = V::SubF(V::MulF(dy, cv), V::MulF(dx, sv));
  const V::F z = V::DivF(v, u);
  // NaN (the sun's own pixel) and a direction behind the sun fail here.
  *reached = V::MaskF(V::AndF(V::GreaterF(u, V::SetF(0.0f)), V::LessF(V::AbsF(z), V::SetF(RAY_RAMP_REACH)))) ==
             (1 << V::N) - 1;
  const V::F z2 = V::MulF(z, z);
  const V::F series = V::AddF(V::SetF(1.0f), V::MulF(z2, V::AddF(V::SetF(-1.0f / 3), V::MulF(z2, V::SetF(0.2f)))));
  return V::AddF(V::SetF(60.0f), V::MulF(V::SetF(slope), V::MulF(z, series)));
}

// d * 255 / r1 inside the inner radius; min((d - r1) * 255 / (r1 + r2), 255)
// beyond it.
static inline __attribute__((always_inline)) V::D SkyWeight(V::D d, V::D inside, V::D r1, V::D r12) {
  const V::D d255 = V::SetD(255.0);
  const V::D numerator = V::SelectD(inside, V::MulD(d, d255), V::MulD(V::SubD(d, r1), d255));
  const V::D w = V::DivD(numerator, V::SelectD(inside, r1, r12));
  return V::SelectD(inside, w, V::MinD(w, d255));
}

// The glow's weights and inside mask of the N pixels from dx0 on, as the
// reference forms them: the square root is correctly rounded and every
// weight is formed with the reference's own double operations.
static inline __attribute__((always_inline)) void GlowExact(int32_t dx0, V::D dy2, V::D r1, V::D r12, V::I* weight,
                                                            V::I* inside) {
  const V::D dx_lo = V::AddD(V::SetD(dx0), V::IotaD());
  const V::D dx_hi = V::AddD(dx_lo, V::SetD(V::N / 2));
  const V::D d_lo = V::SqrtD(V::AddD(V::MulD(dx_lo, dx_lo), dy2));
  const V::D d_hi = V::SqrtD(V::AddD(V::MulD(dx_hi, dx_hi), dy2));
  const V::D in_lo = V::LessD(d_lo, r1);
  const V::D in_hi = V::LessD(d_hi, r1);
  // One division a lane: the inner or the outer rule's numerator and
  // divisor are chosen first, each formed as the reference forms it.
  *weight = V::TruncD(SkyWeight(d_lo, in_lo, r1, r12), SkyWeight(d_hi, in_hi, r1, r12));
  *inside = V::MaskD(in_lo, in_hi);
}

// How far a glow weight estimated in float may lie from the reference's.
// With u = 2^-24 and the squared distance an exact integer in float: d is
// within u d of the true root; the inner weight d (255 / r1) is then within
// 3u 255 < 5e-5, the outer (d - r1) (255 / (r1 + r2)) within
// u 255 (d + r1 + 3 |d - r1|) / (r1 + r2) wherever it is below 256, which
// with r2 = 1.5 r1 stays under 1230u < 8e-5. A weight farther than this
// from every integer up to 255 truncates as the reference's does.
constexpr float GLOW_MARGIN = 2.5e-4f;

static void DayBackgroundRowFast(const TDayBackground& params, int32_t y, uint8_t* row) {
  const int32_t width = params.width;
  // Beyond these the distances are no longer exact in float and double.
  const int32_t limit = 1 << 22;
  if (width >= limit || params.sun_x <= -limit || params.sun_x >= limit || params.sun_y <= -limit ||
      params.sun_y >= limit || y >= limit) {
    DayBackgroundRowReference(params, y, row);
    return;
  }
  const int32_t dy = y - params.sun_y;
  const V::D dy2 = V::MulD(V::SetD(dy), V::SetD(dy));
  const V::F dyf = V::SetF(static_cast<float>(dy));
  const V::D r1 = V::SetD(params.r1);
  const V::D r12 = V::SetD(params.r1 + params.r2);
  // The glow in float wherever every squared distance of a step is an
  // exact integer in float.
  const int64_t float_exact = int64_t{1} << 24;
  const int64_t dy_squared = int64_t{dy} * dy;
  const V::F dy2f = V::MulF(dyf, dyf);
  const V::F inner_edge =
      V::SetF(static_cast<float>(params.inner_edge < float_exact ? params.inner_edge : float_exact));
  const V::F r1f = V::SetF(static_cast<float>(params.r1));
  const V::F inner_scale = V::SetF(static_cast<float>(255 / params.r1));
  const V::F outer_scale = V::SetF(static_cast<float>(255 / (params.r1 + params.r2)));
  const V::F glow_margin = V::SetF(GLOW_MARGIN);
  const V::W sky_at_sun = ColorLanes(scene_colors::SKY_AT_SUN);
  const V::W sky_inner = ColorLanes(scene_colors::SKY_AT_INNER_RADIUS);
  const V::W sky_beyond = ColorLanes(scene_colors::SKY_BEYOND);
  const V::W ray_light = ColorLanes(scene_colors::RAY_LIGHT);
  // The sky's 255 a and b - a beyond the inner radius, and what they gain
  // inside it, modulo 2^16.
  const V::W base_beyond = V::Mul16(sky_inner, V::Set16(255));
  const V::W base_step = V::Sub16(V::Mul16(sky_at_sun, V::Set16(255)), base_beyond);
  const V::W span_beyond = V::Sub16(sky_beyond, sky_inner);
  const V::W span_step = V::Sub16(V::Sub16(sky_inner, sky_at_sun), span_beyond);
  const V::W core_keep = V::Set16(255 - 120);
  const V::W core_light = V::Mul16(ray_light, V::Set16(120));
  // The ray weight is trunc(t) with t = 24 (9 - |p - 10|), limited to 0 to
  // 120; it can only come out differently from the reference where t lies
  // this close to an integer from 1 to 120: by the phase from its arc
  // tangent, or by the ramp's own series.
  const float phase_margin = 24.0f * RAY_PHASE_ERROR_DEG;
  const float ramp_margin = 24.0f * RAY_RAMP_ERROR_DEG;

  // Along a row the direction from the sun turns one way only, so the row
  // falls into stretches between the columns where it crosses a ray edge;
  // in a stretch of weight 0 or 120 no pixel needs its direction. A pixel
  // at least a column from every crossing lies inside its stretch by far
  // more than any rounding here or in the reference.
  double crossing[TDayBackground::RAY_EDGES];
  int8_t stretch[TDayBackground::RAY_EDGES + 1];
  int8_t ramp_of[TDayBackground::RAY_EDGES + 1];
  int crossings = -1;  // no stretches: every pixel takes the ramp's way
  const int32_t edge_limit = 1 << 15;
  if (dy != 0 && dy > -edge_limit && dy < edge_limit && params.sun_x > -edge_limit && params.sun_x < edge_limit &&
      width < edge_limit) {
    int below = 0;  // the edges under 180 degrees
    while (below < TDayBackground::RAY_EDGES && params.ray_edge_deg[below] < 180) ++below;
    crossings = 0;
    // Both ways the row starts right beside 180 degrees.
    stretch[0] = params.ray_between[below - 1];
    ramp_of[0] = params.ray_ramp_between[below - 1];
    if (dy > 0) {
      // Below the sun the direction falls from 180 towards 0 degrees.
      for (int e = below - 1; e >= 0; --e) {
        const int between = e == 0 ? TDayBackground::RAY_EDGES - 1 : e - 1;
        crossing[crossings] = params.sun_x + dy * params.ray_edge_cot[e];
        stretch[++crossings] = params.ray_between[between];
        ramp_of[crossings] = params.ray_ramp_between[between];
      }
    } else {
      // Above it the direction rises from 180 towards 360 degrees.
      for (int e = below; e < TDayBackground::RAY_EDGES; ++e) {
        crossing[crossings] = params.sun_x + dy * params.ray_edge_cot[e];
        stretch[++crossings] = params.ray_between[e];
        ramp_of[crossings] = params.ray_ramp_between[e];
      }
    }
  }
  int next_crossing = 0;

  // The glow by its steps of the squared distance, where every pixel of
  // the row is closer than 2^15 columns and rows: D of each pixel as an
  // exact 32-bit integer, carried from step to step by adding (dx + N)^2 -
  // dx^2, and the glow index of the step's last pixel followed along the
  // row.
  const int32_t near = 1 << 15;
  const bool glow_stepped = dy > -near && dy < near && params.sun_x < near && params.sun_x > width - near;
  const int32_t* glow_steps = params.glow_steps;
  V::I d2_next = V::Set1(0);
  V::I d2_gain = V::Set1(0);
  if (glow_stepped) {
    alignas(32) int32_t lanes_d2[V::N];
    alignas(32) int32_t lanes_gain[V::N];
    for (int k = 0; k < V::N; ++k) {
      const int32_t dx = k - params.sun_x;
      lanes_d2[k] = dx * dx + dy * dy;
      lanes_gain[k] = 2 * V::N * dx + V::N * V::N;
    }
    d2_next = V::Load(lanes_d2);
    d2_gain = V::Load(lanes_gain);
  }
  const V::I gain_step = V::Set1(2 * V::N * V::N);
  int glow_index = 0;
  // How many steps of the glow index a step of pixels may span here; more
  // (right beside the sun, or on a small frame) takes the roots.
  constexpr int GLOW_SPAN = 3;

  int32_t x = 0;
  for (; x + V::N <= width; x += V::N, row += 4 * V::N) {
    const int32_t dx0 = x - params.sun_x;
    const V::I d2 = d2_next;
    d2_next = V::Add32(d2_next, d2_gain);
    d2_gain = V::Add32(d2_gain, gain_step);
    const V::F dxf = V::AddF(V::SetF(static_cast<float>(dx0)), V::IotaF());
    int8_t kind = RAY_RAMP;
    // The ramp whose series may serve the step: the one the step starts in,
    // or the one after its first edge. Whether every pixel of the step lies
    // within its reach is for RampWeight to tell.
    int ramp = -1;
    if (crossings >= 0) {
      while (next_crossing < crossings && crossing[next_crossing] <= x) ++next_crossing;
      const bool clear_before = next_crossing == 0 || x - crossing[next_crossing - 1] >= 1.0;
      const bool clear_after = next_crossing == crossings || crossing[next_crossing] - (x + V::N - 1) >= 1.0;
      if (clear_before && clear_after) kind = stretch[next_crossing];
      ramp = ramp_of[next_crossing];
      if (ramp < 0 && next_crossing < crossings) ramp = ramp_of[next_crossing + 1];
    }

    // Glow.
    V::I sky = V::Set1(0);
    bool stepped = false;
    int glow_base = 0;  // the lowest glow index of the step, when stepped
    const int32_t last_dx = dx0 + V::N - 1;
    if (glow_stepped && (dx0 >= 0 || last_dx <= 0)) {
      // D grows along the step right of the sun and falls left of it.
      const int64_t last_d2 = int64_t{last_dx} * last_dx + dy_squared;
      while (last_d2 < glow_steps[glow_index]) --glow_index;
      while (last_d2 >= glow_steps[glow_index + 1]) ++glow_index;
      const int64_t first_d2 = int64_t{dx0} * dx0 + dy_squared;
      V::I index = V::Set1(glow_index);
      if (dx0 >= 0) {
        // Each pixel's index is the last one's less the steps above its D.
        if (glow_index < GLOW_SPAN || first_d2 >= glow_steps[glow_index - GLOW_SPAN]) {
          for (int k = 0; k < GLOW_SPAN; ++k) {
            index = V::Add32(index, V::Greater32(V::Set1(glow_steps[glow_index - k > 0 ? glow_index - k : 0]), d2));
          }
          glow_base = glow_index > GLOW_SPAN ? glow_index - GLOW_SPAN : 0;
          stepped = true;
        }
      } else if (first_d2 < glow_steps[glow_index + GLOW_SPAN + 1]) {
        // Each pixel's index is the last one's plus the steps up to its D.
        index = V::Add32(index, V::Set1(GLOW_SPAN));
        for (int k = 1; k <= GLOW_SPAN; ++k) index = V::Add32(index, V::Greater32(V::Set1(glow_steps[glow_index + k]), d2));
        glow_base = glow_index;
        stepped = true;
      }
      if (stepped) {
        // The step's pixels by their glow index, from the tables of the
        // sky and of the sky under a gap or a core, which hold the
        // reference's own blends.
        const V::I offset = V::Sub32(index, V::Set1(glow_base));
        if (kind == RAY_GAP) {
          V::Store(row, V::Lookup(params.glow_gap_pixels + glow_base, offset));
          continue;
        }
        if (kind == RAY_CORE) {
          V::Store(row, V::Lookup(params.glow_core_pixels + glow_base, offset));
          continue;
        }
        sky = V::Lookup(params.glow_sky_pixels + glow_base, offset);
      }
    }
    V::W sky_l;
    V::W sky_h;
    if (stepped) {
      sky_l = V::Low(sky);
      sky_h = V::High(sky);
    } else {
      V::I sky_w;
      V::I inside;
      // The squared distances of a step grow towards one of its ends; below
      // 2^24 every one of them is an exact float (on a 7680x4320 frame most
      // of the frame, though rarely a whole row).
      const int64_t first_dx = dx0;
      const int64_t final_dx = int64_t{dx0} + V::N - 1;
      const int64_t far_dx2 = first_dx * first_dx > final_dx * final_dx ? first_dx * first_dx : final_dx * final_dx;
      if (far_dx2 + dy_squared < float_exact) {
        const V::F d2 = V::AddF(V::MulF(dxf, dxf), dy2f);
        const V::F in_f = V::LessF(d2, inner_edge);
        const V::F d = V::SqrtF(d2);
        const V::F w = V::MinF(
            V::SelectF(in_f, V::MulF(d, inner_scale), V::MulF(V::SubF(d, r1f), outer_scale)), V::SetF(256.0f));
        const V::F off = V::AbsF(V::SubF(w, V::FromI(V::RoundF(w))));
        if (V::MaskF(V::AndF(V::LessF(off, glow_margin), V::LessF(w, V::SetF(255.5f)))) != 0) {
          GlowExact(dx0, dy2, r1, r12, &sky_w, &inside);
        } else {
          sky_w = V::TruncF(V::MinF(w, V::SetF(255.0f)));
          inside = V::AsI(in_f);
        }
      } else {
        GlowExact(dx0, dy2, r1, r12, &sky_w, &inside);
      }
      // The sky, (a (255 - w) + b w) >> 8 with a and b by the side of the
      // inner radius, as (255 a + (b - a) w) >> 8: the same 16 bits modulo
      // 2^16, and the true sum never reaches 2^16.
      const V::W in_l = V::LowLanes(inside);
      const V::W in_h = V::HighLanes(inside);
      sky_l = V::Shr8(V::Add16(V::Add16(base_beyond, V::And(in_l, base_step)),
                               V::Mul16(V::Add16(span_beyond, V::And(in_l, span_step)), WeightLow(sky_w))));
      sky_h = V::Shr8(V::Add16(V::Add16(base_beyond, V::And(in_h, base_step)),
                               V::Mul16(V::Add16(span_beyond, V::And(in_h, span_step)), WeightHigh(sky_w))));
    }

    // Rays: in a gap or a core the same blend with a constant weight,
    // shortened.
    if (kind == RAY_GAP) {
      // Weight 0 leaves (255 v) >> 8: v - 1, and 0 for 0.
      V::Store(row, V::DecrementBytes(V::Pack(sky_l, sky_h)));
      continue;
    }
    if (kind == RAY_CORE) {
      // (135 v + 120 l) >> 8 with 120 l once per row.
      V::Store(row, V::Pack(V::Shr8(V::Add16(V::Mul16(sky_l, core_keep), core_light)),
                            V::Shr8(V::Add16(V::Mul16(sky_h, core_keep), core_light))));
      continue;
    }
    bool reached = false;
    V::F t;
    if (ramp >= 0) {
      t = RampWeight(dxf, dyf, params.ray_ramp_cos[ramp], params.ray_ramp_sin[ramp], params.ray_ramp_slope[ramp],
                     &reached);
    }
    if (!reached) {
      const V::F p = RayPhase(dxf, dyf);
      t = V::MulF(V::SetF(24.0f), V::SubF(V::SetF(9.0f), V::AbsF(V::SubF(p, V::SetF(10.0f)))));
    }
    const float margin = reached ? ramp_margin : phase_margin;
    const V::F t_margin = V::SetF(margin);
    const V::F near_step = V::LessF(V::AbsF(V::SubF(t, V::FromI(V::RoundF(t)))), t_margin);
    const V::F in_ramp = V::AndF(V::GreaterF(t, V::SetF(1.0f - margin)), V::LessF(t, V::SetF(120.0f + margin)));
    const int unsure = V::MaskF(V::AndF(near_step, in_ramp));
    V::I ray = V::TruncF(V::MinF(V::MaxF(t, V::SetF(0.0f)), V::SetF(120.0f)));
    if (unsure != 0) {
      alignas(32) int32_t lanes[V::N];
      V::Store(lanes, ray);
      for (int k = 0; k < V::N; ++k) {
        if (unsure & (1 << k)) lanes[k] = static_cast<int32_t>(DayRayWeight(dx0 + k, dy));
      }
      ray = V::Load(lanes);
    }
    V::Store(row, V::Pack(BlendLanes(sky_l, ray_light, WeightLow(ray)), BlendLanes(sky_h, ray_light, WeightHigh(ray))));
  }
  for (; x < width; ++x, row += 4) {
    const TColor c = DayBackgroundPixel(params, x, y);
    row[0] = static_cast<uint8_t>(c >> 16);
    row[1] = static_cast<uint8_t>(c >> 8);
    row[2] = static_cast<uint8_t>(c);
    row[3] = static_cast<uint8_t>(c >> 24);
  }
}

// --- Night background ------------------------------------------------------

static void NightBackgroundRowFast(const TNightBackground& params, int32_t y, uint8_t* row) {
  const int32_t width = params.width;
  const int32_t limit = 1 << 24;
  if (width >= limit || params.height <= 0 || params.moon_x <= -limit || params.moon_x >= limit ||
      params.moon_y <= -limit || params.moon_y >= limit || y >= limit) {
    NightBackgroundRowReference(params, y, row);
    return;
  }
  // The gradient once per row, as the reference forms it.
  const uint32_t gw = static_cast<uint32_t>((y * int64_t{256}) / params.height);
  const V::W gradient = ColorLanes(BlendWord(scene_colors::NIGHT_SKY_TOP, scene_colors::NIGHT_SKY_BOTTOM, gw));
  const int32_t dy = y - params.moon_y;
  const V::D dy2 = V::MulD(V::SetD(dy), V::SetD(dy));
  // Inside the halo exactly when dist = trunc(sqrt(D)) < halo_size, that is
  // when the integer D is below halo_size squared.
  const V::D halo_edge = V::SetD(static_cast<double>(params.halo_size) * params.halo_size);
  // Inside a halo of at most 4096 pixels D is below 2^24, an exact float,
  // and so is halo_size^2. trunc(sqrtf(D)) is then trunc(sqrt(D)): a D from
  // k^2 to (k + 1)^2 - 1 has its root more than 1 / (2 (k + 1)) >= 2^-13
  // under k + 1, and half a float step there is at most 2^-13, so it never
  // rounds up to k + 1. Beyond the halo the sum may round, but never below
  // 2^24.
  const bool halo_in_float = params.halo_size <= 4096;
  const V::F dy2f = V::SetF(static_cast<float>(dy) * static_cast<float>(dy));
  const V::F halo_edge_f = V::SetF(static_cast<float>(params.halo_size) * static_cast<float>(params.halo_size));
  static const uint32_t no_halo = 0;
  const uint32_t* halo = params.halo_size > 0 ? params.halo_pixels : &no_halo;
  const uint32_t* haze = params.haze_pixels;
  // The columns of the row the halo can reach: those within halo_size of
  // the moon's column, and none where the row is that far from the moon.
  int64_t halo_begin = 0;
  int64_t halo_end = 0;
  if (params.halo_size > 0 && (dy < 0 ? -int64_t{dy} : int64_t{dy}) < params.halo_size) {
    halo_begin = int64_t{params.moon_x} - params.halo_size;
    halo_end = int64_t{params.moon_x} + params.halo_size + 1;
  }
  // Left of the haze band and outside the halo the row is one colour; with
  // no halo l is 0, which leaves (255 f) >> 8: f - 1, and 0 for 0.
  const V::W flat_e = V::Low(V::Set1(width > 0 ? static_cast<int32_t>(haze[0]) : 0));
  const V::W flat_f = BlendLanes(gradient, flat_e, V::Alpha16(flat_e));
  const V::I flat = V::DecrementBytes(V::Pack(flat_f, flat_f));
  const int32_t flat_end = params.haze_flat_end;

  int32_t x = 0;
  for (; x + V::N <= width; x += V::N, row += 4 * V::N) {
    const bool clear_of_halo = x + V::N <= halo_begin || x >= halo_end;
    if (clear_of_halo && x + V::N <= flat_end) {
      V::Store(row, flat);
      continue;
    }
    const V::I e = V::Load(haze + x);
    const V::W e_l = V::Low(e);
    const V::W e_h = V::High(e);
    const V::W f_l = BlendLanes(gradient, e_l, V::Alpha16(e_l));
    const V::W f_h = BlendLanes(gradient, e_h, V::Alpha16(e_h));

    if (clear_of_halo) {
      V::Store(row, V::DecrementBytes(V::Pack(f_l, f_h)));
      continue;
    }
    const int32_t dx0 = x - params.moon_x;
    V::I inside;
    V::I dist;
    if (halo_in_float) {
      const V::F dxf = V::AddF(V::SetF(static_cast<float>(dx0)), V::IotaF());
      const V::F sq = V::AddF(V::MulF(dxf, dxf), dy2f);
      inside = V::AsI(V::LessF(sq, halo_edge_f));
      dist = V::TruncF(V::SqrtF(sq));
    } else {
      const V::D dx_lo = V::AddD(V::SetD(dx0), V::IotaD());
      const V::D dx_hi = V::AddD(dx_lo, V::SetD(V::N / 2));
      const V::D sq_lo = V::AddD(V::MulD(dx_lo, dx_lo), dy2);
      const V::D sq_hi = V::AddD(V::MulD(dx_hi, dx_hi), dy2);
      inside = V::MaskD(V::LessD(sq_lo, halo_edge), V::LessD(sq_hi, halo_edge));
      dist = V::TruncD(V::SqrtD(sq_lo), V::SqrtD(sq_hi));
    }
    // Beyond the halo the distance counts as halo_size, whose entry is 0:
    // that is the least of the true distance and halo_size, so the
    // distances of a step still lie within N - 1 of one another, as the
    // roots of pixels at most N - 1 apart do.
    dist = V::Or(V::And(inside, dist), V::AndNot(inside, V::Set1(params.halo_size)));
    const V::I l = V::GatherNear(halo, dist);
    const V::W l_l = V::Low(l);
    const V::W l_h = V::High(l);
    V::Store(row, V::Pack(BlendLanes(f_l, l_l, V::Alpha16(l_l)), BlendLanes(f_h, l_h, V::Alpha16(l_h))));
  }
  for (; x < width; ++x, row += 4) {
    const TColor c = NightBackgroundPixel(params, x, y);
    row[0] = static_cast<uint8_t>(c >> 16);
    row[1] = static_cast<uint8_t>(c >> 8);
    row[2] = static_cast<uint8_t>(c);
    row[3] = static_cast<uint8_t>(c >> 24);
  }
}

// --- Blending and the canvas -------------------------------------------------

// The phases of count pixels of one row, for the test of the error bound.
static void RayPhaseRowFast(int32_t dx0, int32_t dy, int32_t count, float* out) {
  const V::F dyf = V::SetF(static_cast<float>(dy));
  for (int32_t i = 0; i < count; i += V::N) {
    alignas(32) float lanes[V::N];
    V::StoreF(lanes, RayPhase(V::AddF(V::SetF(static_cast<float>(dx0 + i)), V::IotaF()), dyf));
    for (int k = 0; k < V::N && i + k < count; ++k) out[i + k] = lanes[k];
  }
}

// The ramp weights before truncation of count pixels of one row, NaN for
// each step not within the ramp's reach, for the test of the error bound.
static void RayRampRowFast(const TDayBackground& params, int ramp, int32_t dx0, int32_t dy, int32_t count,
                           float* out) {
  const V::F dyf = V::SetF(static_cast<float>(dy));
  for (int32_t i = 0; i < count; i += V::N) {
    alignas(32) float lanes[V::N];
    bool reached = false;
    V::StoreF(lanes, RampWeight(V::AddF(V::SetF(static_cast<float>(dx0 + i)), V::IotaF()), dyf,
                                params.ray_ramp_cos[ramp], params.ray_ramp_sin[ramp], params.ray_ramp_slope[ramp],
                                &reached));
    for (int k = 0; k < V::N && i + k < count; ++k) out[i + k] = reached ? lanes[k] : __builtin_nanf("");
  }
}

static void BlendRunFast(uint8_t* d, const uint8_t* s, int32_t count, uint32_t opacity) {
  if (opacity > 255) {
    BlendRunReference(d, s, count, opacity);
    return;
  }
  const V::W o = V::Set16(static_cast<int16_t>(opacity));
  const V::W alpha_channel = V::Low(V::Set1(static_cast<int32_t>(0xFF000000u)));
  int32_t i = 0;
  for (; i + V::N <= count; i += V::N, s += 4 * V::N, d += 4 * V::N) {
    const V::I sv = V::Load(s);
    const V::I dv = V::Load(d);
    // Most of the cloud strips, the star lattice and the sky above the
    // landscapes is transparent: weight 0 leaves (255 v) >> 8, which is
    // v - 1 for every byte v from 1 to 255, and 0 for 0.
    if (V::AlphaAllZero(sv)) {
      V::Store(d, V::DecrementBytes(dv));
      continue;
    }
    V::W out[2];
    for (int half = 0; half < 2; ++half) {
      const V::W sw = half == 0 ? V::Low(sv) : V::High(sv);
      const V::W dw = half == 0 ? V::Low(dv) : V::High(dv);
      const V::W e = V::Shr8(V::Mul16(V::Alpha16(sw), o));
      // The alpha takes the square of the weight: the source's alpha lane
      // is replaced by the weight itself.
      const V::W src = V::Select16(alpha_channel, e, sw);
      out[half] = V::Shr8(V::Add16(V::Mul16(dw, V::Sub16(V::Set16(255), e)), V::Mul16(src, e)));
    }
    V::Store(d, V::Pack(out[0], out[1]));
  }
  if (i < count) BlendRunReference(d, s, count - i, opacity);
}

static void DimRunFast(uint8_t* d, int32_t count) {
  int32_t i = 0;
  for (; i + V::N <= count; i += V::N, d += 4 * V::N) V::Store(d, V::DecrementBytes(V::Load(d)));
  if (i < count) DimRunReference(d, count - i);
}

static void CanvasRgbRunFast(uint8_t* p, const uint8_t* t, int32_t count) {
  const V::I opaque = V::Set1(static_cast<int32_t>(0xFF000000u));
  int32_t x = 0;
  for (; x + V::N + V::RGB_READ_AHEAD <= count; x += V::N, p += 4 * V::N, t += 3 * V::N) {
    const V::I pv = V::Load(p);
    const V::I tv = V::LoadRgb(t);
    V::W out[2];
    for (int half = 0; half < 2; ++half) {
      const V::W pw = half == 0 ? V::Low(pv) : V::High(pv);
      const V::W qw = half == 0 ? V::Low(tv) : V::High(tv);
      // (2 q (255 - p)) >> 8 as (q (255 - p)) >> 7, which stays in 16 bits;
      // so does p (p + s), since s <= 2 (255 - p).
      const V::W soft = V::Shr7(V::Mul16(qw, V::Sub16(V::Set16(255), pw)));
      out[half] = V::Shr8(V::Mul16(pw, V::Add16(pw, soft)));
    }
    V::Store(p, V::Or(V::Pack(out[0], out[1]), opaque));
  }
  if (x < count) CanvasRgbRunReference(p, t, count - x);
}
