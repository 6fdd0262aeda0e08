// Draws the textured build's twelve images into data/ and info/ (the ground map, the plane
// skin, the crates, the billboards and the tower facade) and the Windows screensavers' icon,
// vantorel.ico. Run by assets/generate; the output is committed, so a build never needs this
// program.
//
//   make_images <assets folder> <TrueType font file>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

namespace {

struct Rgb {
  float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// Pixels top row first, as a picture is looked at; the file writers keep that orientation.
struct Canvas {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Canvas(int w, int h, Rgb fill = {0, 0, 0}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  Rgb& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  Rgb at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// ---------------------------------------------------------------------------------------------
// Deterministic noise

uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
float hash01(int32_t x, int32_t y, uint32_t seed) { return float(hash(x, y, seed) & 0xFFFFFF) / 16777215.0f; }

float smooth(float t) { return t * t * (3 - 2 * t); }

float valueNoise(float x, float y, uint32_t seed) {
  const int32_t ix = int32_t(std::floor(x)), iy = int32_t(std::floor(y));
  const float fx = smooth(x - float(ix)), fy = smooth(y - float(iy));
  const float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  const float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float fbm(float x, float y, uint32_t seed) {
  return 0.5f * valueNoise(x, y, seed) + 0.3f * valueNoise(x * 2.1f, y * 2.1f, seed + 1) +
         0.2f * valueNoise(x * 4.3f, y * 4.3f, seed + 2);
}

// ---------------------------------------------------------------------------------------------
// Drawing at a resolution several times the file's, averaged down for smooth edges

constexpr int kSuper = 4;

// Paints every pixel whose centre, in unit coordinates (0..1 across, 0..1 down), satisfies
// inside; colour may depend on the position.
template <typename Inside, typename Colour>
void paint(Canvas& c, float u0, float v0, float u1, float v1, Inside inside, Colour colour) {
  const int x0 = std::max(0, int(std::floor(u0 * c.width))), x1 = std::min(c.width, int(std::ceil(u1 * c.width)));
  const int y0 = std::max(0, int(std::floor(v0 * c.height))), y1 = std::min(c.height, int(std::ceil(v1 * c.height)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float u = (x + 0.5f) / c.width, v = (y + 0.5f) / c.height;
      if (inside(u, v)) c.at(x, y) = colour(u, v, c.at(x, y));
    }
}

void fillRect(Canvas& c, float u0, float v0, float u1, float v1, Rgb colour) {
  paint(c, u0, v0, u1, v1, [](float, float) { return true; }, [&](float, float, Rgb) { return colour; });
}

void fillCircle(Canvas& c, float cu, float cv, float radius, Rgb colour) {
  paint(
      c, cu - radius, cv - radius, cu + radius, cv + radius,
      [&](float u, float v) { return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= radius * radius; },
      [&](float, float, Rgb) { return colour; });
}

// A straight band of the given width between two points.
void fillBand(Canvas& c, float ua, float va, float ub, float vb, float width, Rgb colour) {
  const float du = ub - ua, dv = vb - va, length2 = du * du + dv * dv;
  paint(
      c, std::min(ua, ub) - width, std::min(va, vb) - width, std::max(ua, ub) + width, std::max(va, vb) + width,
      [&](float u, float v) {
        const float t = std::clamp(((u - ua) * du + (v - va) * dv) / length2, 0.0f, 1.0f);
        const float pu = ua + t * du - u, pv = va + t * dv - v;
        return pu * pu + pv * pv <= width * width * 0.25f;
      },
      [&](float, float, Rgb) { return colour; });
}

Canvas downsample(const Canvas& big, int factor) {
  Canvas small(big.width / factor, big.height / factor);
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x) {
      Rgb sum{0, 0, 0};
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) {
          const Rgb p = big.at(x * factor + i, y * factor + j);
          sum.r += p.r, sum.g += p.g, sum.b += p.b;
        }
      small.at(x, y) = scale(sum, 1.0f / float(factor * factor));
    }
  return small;
}

// ---------------------------------------------------------------------------------------------
// Text

stbtt_fontinfo font;

// Draws one line of text centred on (cu, cv) with letters height tall (cap height, in units of
// the canvas height), shrunk to fit maxWidth when needed. With a shadow colour, a copy is
// drawn first, offset down and to the right.
void drawText(Canvas& c, const char* text, float cu, float cv, float height, float maxWidth, Rgb colour,
              const Rgb* shadow = nullptr) {
  int capTop = 0, unused = 0;
  stbtt_GetCodepointBox(&font, 'H', &unused, &unused, &unused, &capTop);
  float scalePx = height * c.height / float(capTop);
  auto measure = [&](float s) {
    float w = 0;
    for (const char* p = text; *p; ++p) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&font, *p, &advance, &bearing);
      w += advance * s;
      if (p[1]) w += stbtt_GetCodepointKernAdvance(&font, p[0], p[1]) * s;
    }
    return w;
  };
  float width = measure(scalePx);
  if (width > maxWidth * c.width) {
    scalePx *= maxWidth * c.width / width;
    width = measure(scalePx);
  }
  auto draw = [&](float offset, Rgb ink) {
    float penX = cu * c.width - width / 2 + offset;
    const float baseline = cv * c.height + capTop * scalePx / 2 + offset;
    for (const char* p = text; *p; ++p) {
      int w = 0, h = 0, xoff = 0, yoff = 0;
      const float shiftX = penX - std::floor(penX);
      unsigned char* glyph =
          stbtt_GetCodepointBitmapSubpixel(&font, scalePx, scalePx, shiftX, 0, *p, &w, &h, &xoff, &yoff);
      const int gx = int(std::floor(penX)) + xoff, gy = int(std::floor(baseline)) + yoff;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int px = gx + x, py = gy + y;
          if (px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
          c.at(px, py) = mix(c.at(px, py), ink, glyph[y * w + x] / 255.0f);
        }
      stbtt_FreeBitmap(glyph, nullptr);
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&font, *p, &advance, &bearing);
      penX += advance * scalePx;
      if (p[1]) penX += stbtt_GetCodepointKernAdvance(&font, p[0], p[1]) * scalePx;
    }
  };
  if (shadow) draw(height * c.height * 0.06f, *shadow);
  draw(0, colour);
}

// ---------------------------------------------------------------------------------------------
// Files

std::vector<unsigned char> bytes(const Canvas& c) {
  std::vector<unsigned char> out(size_t(c.width) * c.height * 3);
  for (size_t i = 0; i < c.pixels.size(); ++i) {
    const Rgb p = c.pixels[i];
    out[i * 3 + 0] = (unsigned char)std::lround(std::clamp(p.r, 0.0f, 1.0f) * 255);
    out[i * 3 + 1] = (unsigned char)std::lround(std::clamp(p.g, 0.0f, 1.0f) * 255);
    out[i * 3 + 2] = (unsigned char)std::lround(std::clamp(p.b, 0.0f, 1.0f) * 255);
  }
  return out;
}

bool writeBmp(const std::string& path, const Canvas& c) {
  return stbi_write_bmp(path.c_str(), c.width, c.height, 3, bytes(c).data()) != 0;
}

bool writeJpeg(const std::string& path, const Canvas& c) {
  return stbi_write_jpg(path.c_str(), c.width, c.height, 3, bytes(c).data(), 92) != 0;
}

// A GIF89a of one frame: the colours reduced to a 6 x 7 x 6 cube with ordered dithering,
// compressed with LZW (variable code sizes, a clear code when the table fills).
bool writeGif(const std::string& path, const Canvas& c) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<uint8_t> indices(size_t(c.width) * c.height);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const float d = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f;
      const Rgb p = c.at(x, y);
      auto level = [&](float v, int steps) {
        return std::clamp(int(std::floor(std::clamp(v, 0.0f, 1.0f) * (steps - 1) + d)), 0, steps - 1);
      };
      indices[size_t(y) * c.width + x] = uint8_t(level(p.r, 6) * 42 + level(p.g, 7) * 6 + level(p.b, 6));
    }

  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  auto put16 = [&](int v) {
    out.push_back(uint8_t(v & 255));
    out.push_back(uint8_t(v >> 8));
  };
  put16(c.width);
  put16(c.height);
  out.insert(out.end(), {0xF7, 0, 0});  // global table of 256 colours
  for (int i = 0; i < 256; ++i) {
    const int r = std::min(i / 42, 5), g = (i / 6) % 7, b = i % 6;
    const bool used = i < 252;
    out.push_back(uint8_t(used ? r * 255 / 5 : 0));
    out.push_back(uint8_t(used ? g * 255 / 6 : 0));
    out.push_back(uint8_t(used ? b * 255 / 5 : 0));
  }
  out.push_back(0x2C);
  put16(0);
  put16(0);
  put16(c.width);
  put16(c.height);
  out.push_back(0);
  out.push_back(8);  // minimum code size

  std::vector<uint8_t> packed;
  uint32_t bitBuffer = 0;
  int bitCount = 0;
  auto emit = [&](int code, int size) {
    bitBuffer |= uint32_t(code) << bitCount;
    bitCount += size;
    while (bitCount >= 8) {
      packed.push_back(uint8_t(bitBuffer & 255));
      bitBuffer >>= 8;
      bitCount -= 8;
    }
  };
  constexpr int kClear = 256, kEnd = 257;
  std::vector<int16_t> table(size_t(4096) * 256, -1);  // (prefix code, next index) -> code
  int codeSize = 9, maxCode = kEnd;
  emit(kClear, codeSize);
  int prefix = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    const int next = indices[i];
    int16_t& entry = table[size_t(prefix) * 256 + next];
    if (entry >= 0) {
      prefix = entry;
      continue;
    }
    emit(prefix, codeSize);
    entry = int16_t(++maxCode);
    if (maxCode >= (1 << codeSize)) ++codeSize;
    if (maxCode == 4095) {
      emit(kClear, codeSize);
      std::fill(table.begin(), table.end(), int16_t(-1));
      codeSize = 9;
      maxCode = kEnd;
    }
    prefix = next;
  }
  emit(prefix, codeSize);
  emit(kEnd, codeSize);
  if (bitCount > 0) packed.push_back(uint8_t(bitBuffer & 255));
  for (size_t i = 0; i < packed.size(); i += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), packed.begin() + long(i), packed.begin() + long(i + n));
  }
  out.push_back(0);
  out.push_back(0x3B);

  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && ok;
}

// ---------------------------------------------------------------------------------------------
// The ground: one picture for the 3000 x 3000 square centred on the origin, s = 0 at x = -1500
// and t = 0 at y = -1500, so the picture's top edge is y = +1500. The city's 25 x 25 cells of
// 50 units span 0..1250 on both axes: the upper right quarter, a little short of the edges.

constexpr float kGroundHalf = 1500, kCityEnd = 1250, kCell = 50;

const Rgb kAsphalt{0.23f, 0.23f, 0.25f}, kKerb{0.62f, 0.61f, 0.58f};

// Distance from v to the nearest multiple of step.
float toGridLine(float v, float step) {
  const float m = std::fmod(v, step);
  return std::min(m, step - m);
}

Rgb countryside(float x, float y) {
  // Parcels of 250 units: meadow, wheat, ploughed earth or woodland, with hedges between.
  const int px = int(std::floor((x + kGroundHalf) / 250)), py = int(std::floor((y + kGroundHalf) / 250));
  const float kind = hash01(px, py, 11);
  const float n = fbm(x / 60, y / 60, 3);
  Rgb ground;
  if (kind < 0.4f) {
    ground = mix(Rgb{0.30f, 0.52f, 0.20f}, Rgb{0.42f, 0.60f, 0.25f}, n);
  } else if (kind < 0.6f) {
    const bool across = hash01(px, py, 12) < 0.5f;
    const float rows = 0.5f + 0.5f * std::sin((across ? x : y) * 0.9f);
    ground = mix(Rgb{0.78f, 0.68f, 0.34f}, Rgb{0.70f, 0.58f, 0.28f}, rows * 0.6f + n * 0.4f);
  } else if (kind < 0.75f) {
    const bool across = hash01(px, py, 13) < 0.5f;
    const float rows = 0.5f + 0.5f * std::sin((across ? x : y) * 1.2f);
    ground = mix(Rgb{0.45f, 0.33f, 0.22f}, Rgb{0.36f, 0.26f, 0.17f}, rows * 0.7f + n * 0.3f);
  } else {
    const float canopy = fbm(x / 18, y / 18, 7);
    ground = mix(Rgb{0.12f, 0.30f, 0.12f}, Rgb{0.22f, 0.42f, 0.16f}, canopy);
  }
  if (toGridLine(x + kGroundHalf, 250) < 3 || toGridLine(y + kGroundHalf, 250) < 3)
    ground = Rgb{0.16f, 0.34f, 0.14f};

  // A lake to the west of the city and the river that leaves it southwards.
  const float lx = (x + 850) / 260, ly = (y - 650) / 170;
  const float shore = 1.0f + 0.18f * (fbm(x / 90, y / 90, 21) - 0.5f);
  const float lake = std::sqrt(lx * lx + ly * ly) / shore;
  const float riverX = -850 + 140 * std::sin(y / 190) + 60 * std::sin(y / 67);
  const float river = y < 650 ? std::fabs(x - riverX) / 22 : 99.0f;
  const float water = std::min(lake, river);
  if (water < 1.0f) return mix(Rgb{0.16f, 0.32f, 0.52f}, Rgb{0.22f, 0.42f, 0.60f}, fbm(x / 40, y / 40, 5));
  if (water < 1.06f) return Rgb{0.80f, 0.74f, 0.55f};  // sand
  return ground;
}

Rgb cityLot(float x, float y) {
  const int cx = int(x / kCell), cy = int(y / kCell);
  const float lx = x - cx * kCell, ly = y - cy * kCell;  // 0..50 inside the cell
  const float kind = hash01(cx, cy, 31);
  const float n = fbm(x / 8, y / 8, 9);
  if (kind < 0.18f) {  // a small park with a few trees
    Rgb grass = mix(Rgb{0.30f, 0.55f, 0.24f}, Rgb{0.38f, 0.62f, 0.28f}, n);
    for (int t = 0; t < 4; ++t) {
      const float tx = 14 + 22 * hash01(cx * 4 + t, cy, 32), ty = 14 + 22 * hash01(cx, cy * 4 + t, 33);
      if ((lx - tx) * (lx - tx) + (ly - ty) * (ly - ty) < 30) grass = Rgb{0.14f, 0.36f, 0.14f};
    }
    return grass;
  }
  if (kind < 0.30f) {  // a car park with white bays
    Rgb tarmac = mix(Rgb{0.33f, 0.33f, 0.35f}, Rgb{0.38f, 0.38f, 0.40f}, n);
    if (std::fmod(lx, 5.0f) < 0.6f && ly > 14 && ly < 36) tarmac = Rgb{0.85f, 0.85f, 0.85f};
    return tarmac;
  }
  // Paved plots in a few shades of concrete.
  const float shade = 0.52f + 0.14f * hash01(cx, cy, 34);
  return mix(Rgb{shade, shade * 0.98f, shade * 0.93f}, Rgb{shade + 0.06f, shade + 0.05f, shade}, n);
}

Rgb ground(float x, float y) {
  Rgb colour = countryside(x, y);
  // Streets 12 units wide on every cell line from 0 to 1250, kerbs beside them, plots between.
  const float overX = std::fabs(x - std::clamp(x, 0.0f, kCityEnd));
  const float overY = std::fabs(y - std::clamp(y, 0.0f, kCityEnd));
  if (overX < 8.5f && overY < 8.5f) {
    const float toX = toGridLine(std::clamp(x, 0.0f, kCityEnd), kCell) + overX;
    const float toY = toGridLine(std::clamp(y, 0.0f, kCityEnd), kCell) + overY;
    const float nearest = std::min(toX, toY);
    if (nearest < 6 && std::max(overX, overY) < 6) colour = kAsphalt;
    else if (nearest < 8.5f) colour = kKerb;
    else colour = cityLot(x, y);
  }

  // A ring road around the city and two highways that cross the whole map along its middle
  // rows, with a pale centre line.
  auto highway = [&](float across, float along, float from, float to, float halfWidth) {
    if (along < from || along > to || std::fabs(across) > halfWidth) return;
    colour = std::fabs(across) < 0.9f && std::fmod(along + 3000, 20.0f) < 11 ? Rgb{0.85f, 0.80f, 0.55f} : kAsphalt;
  };
  highway(y - 625, x, -kGroundHalf, -70, 9);
  highway(y - 625, x, kCityEnd + 70, kGroundHalf, 9);
  highway(x - 625, y, -kGroundHalf, -70, 9);
  highway(x - 625, y, kCityEnd + 70, kGroundHalf, 9);
  for (float line : {-70.0f, kCityEnd + 70}) {
    highway(x - line, y, -70, kCityEnd + 70, 8);
    highway(y - line, x, -70, kCityEnd + 70, 8);
  }
  return colour;
}

Canvas groundMap() {
  const int size = 512;
  Canvas big(size * kSuper, size * kSuper);
  for (int row = 0; row < big.height; ++row)
    for (int col = 0; col < big.width; ++col) {
      const float x = -kGroundHalf + (col + 0.5f) * (2 * kGroundHalf) / big.width;
      const float y = kGroundHalf - (row + 0.5f) * (2 * kGroundHalf) / big.height;  // top row is +y
      big.at(col, row) = ground(x, y);
    }
  return downsample(big, kSuper);
}

// ---------------------------------------------------------------------------------------------
// The crates: boards in a frame with a diagonal brace, and a number in a painted disc.

const Rgb kWood{0.70f, 0.50f, 0.29f}, kDarkWood{0.52f, 0.35f, 0.19f};

void drawCrate(Canvas& c, uint32_t seed) {
  paint(
      c, 0, 0, 1, 1, [](float, float) { return true; },
      [&](float u, float v, Rgb) {
        const int board = int(v * 5);
        const float grain = 0.5f + 0.5f * std::sin(u * 90 + 6 * fbm(u * 6, v * 40, seed + board));
        Rgb wood = mix(kWood, scale(kWood, 0.82f), grain * 0.6f + 0.4f * hash01(board, 0, seed));
        if (std::fmod(v * 5, 1.0f) < 0.025f) wood = Rgb{0.22f, 0.14f, 0.08f};  // gap between boards
        return wood;
      });
  const float frame = 0.11f;
  auto frameBoard = [&](float u0, float v0, float u1, float v1) {
    paint(
        c, u0, v0, u1, v1, [](float, float) { return true; },
        [&](float u, float v, Rgb) {
          const float grain = 0.5f + 0.5f * std::sin((u1 - u0 > v1 - v0 ? u : v) * 70 + 5 * fbm(u * 9, v * 9, seed + 5));
          return mix(kDarkWood, scale(kDarkWood, 0.8f), grain);
        });
  };
  fillBand(c, frame, 1 - frame, 1 - frame, frame, 0.13f, Rgb{0.25f, 0.16f, 0.09f});
  fillBand(c, frame, 1 - frame, 1 - frame, frame, 0.11f, kDarkWood);
  frameBoard(0, 0, 1, frame);
  frameBoard(0, 1 - frame, 1, 1);
  frameBoard(0, 0, frame, 1);
  frameBoard(1 - frame, 0, 1, 1);
  for (float u : {frame / 2, 1 - frame / 2})
    for (float v : {frame / 2, 1 - frame / 2}) fillCircle(c, u, v, 0.018f, Rgb{0.25f, 0.25f, 0.27f});
}

Canvas crateFace(int number) {
  static const Rgb kDiscs[] = {{0.98f, 0.84f, 0.20f}, {0.35f, 0.80f, 0.92f}, {0.95f, 0.55f, 0.70f},
                               {0.62f, 0.88f, 0.35f}, {0.98f, 0.60f, 0.22f}};
  Canvas c(256 * kSuper, 256 * kSuper);
  drawCrate(c, uint32_t(number) * 17);
  fillCircle(c, 0.5f, 0.5f, 0.27f, Rgb{0.12f, 0.10f, 0.08f});
  fillCircle(c, 0.5f, 0.5f, 0.25f, kDiscs[(number - 1) % 5]);
  const std::string text = std::to_string(number);
  drawText(c, text.c_str(), 0.5f, 0.5f, 0.28f, 0.4f, Rgb{0.08f, 0.07f, 0.06f});
  return downsample(c, kSuper);
}

// A crate at rest: the same crate seen in 16 x 16 blocks, greyed, without its number.
Canvas restingCrate() {
  Canvas c(256 * kSuper, 256 * kSuper);
  drawCrate(c, 99);
  const Canvas coarse = downsample(c, 64 * kSuper / 4);  // 16 x 16
  Canvas out(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const Rgb p = coarse.at(x / 16, y / 16);
      const float grey = 0.3f * p.r + 0.59f * p.g + 0.11f * p.b;
      out.at(x, y) = mix(p, Rgb{grey * 0.9f, grey * 0.95f, grey * 1.05f}, 0.55f);
    }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The plane skin: riveted aluminium panels, a red cheat line, a roundel and a registration,
// inside a red edge. The planes' spheres carry no texture coordinates of their own and take
// the colour at the picture's corner, so all four corners are that red.

Canvas planeSkin() {
  Canvas c(256 * kSuper, 256 * kSuper);
  const Rgb kRed{0.80f, 0.12f, 0.10f}, kNavy{0.10f, 0.14f, 0.38f};
  paint(
      c, 0, 0, 1, 1, [](float, float) { return true; },
      [&](float u, float v, Rgb) {
        const float brushed = valueNoise(u * 4, v * 300, 41);
        Rgb metal = mix(Rgb{0.74f, 0.76f, 0.79f}, Rgb{0.84f, 0.86f, 0.88f}, brushed * 0.7f + 0.3f * fbm(u * 5, v * 5, 42));
        const float pu = std::fmod(u * 4, 1.0f), pv = std::fmod(v * 6, 1.0f);
        if (pu < 0.012f || pv < 0.018f) metal = scale(metal, 0.62f);  // panel seams
        const bool rivetRow = pu > 0.03f && pu < 0.06f, rivetColumn = pv > 0.045f && pv < 0.09f;
        if ((rivetRow && std::fmod(v * 64, 1.0f) < 0.35f) || (rivetColumn && std::fmod(u * 64, 1.0f) < 0.35f))
          metal = scale(metal, 0.8f);
        return metal;
      });
  fillRect(c, 0, 0.52f, 1, 0.64f, kRed);
  fillRect(c, 0, 0.655f, 1, 0.685f, kNavy);
  fillCircle(c, 0.28f, 0.30f, 0.13f, kNavy);
  fillCircle(c, 0.28f, 0.30f, 0.09f, Rgb{0.95f, 0.95f, 0.95f});
  fillCircle(c, 0.28f, 0.30f, 0.045f, kRed);
  drawText(c, "VT-01", 0.70f, 0.30f, 0.10f, 0.42f, kNavy);
  const float edge = 0.03f;
  fillRect(c, 0, 0, 1, edge, kRed);
  fillRect(c, 0, 1 - edge, 1, 1, kRed);
  fillRect(c, 0, 0, edge, 1, kRed);
  fillRect(c, 1 - edge, 0, 1, 1, kRed);
  return downsample(c, kSuper);
}

// ---------------------------------------------------------------------------------------------
// The tower facade: a concrete frame with eight rows of eight windows, some of them lit. The
// grid is the same both ways, so the facade reads as one on every face of a block.

Canvas towerFacade() {
  Canvas c(512 * kSuper, 512 * kSuper);
  paint(
      c, 0, 0, 1, 1, [](float, float) { return true; },
      [&](float u, float v, Rgb) {
        return mix(Rgb{0.60f, 0.58f, 0.54f}, Rgb{0.68f, 0.66f, 0.62f}, fbm(u * 20, v * 20, 51));
      });
  const int kRows = 8, kColumns = 8;
  for (int row = 0; row < kRows; ++row) {
    const float v0 = float(row) / kRows;
    fillRect(c, 0, v0, 1, v0 + 0.012f, Rgb{0.44f, 0.43f, 0.40f});  // floor slab
    for (int col = 0; col < kColumns; ++col) {
      const float u0 = float(col) / kColumns;
      const float wu0 = u0 + 0.022f, wu1 = u0 + 1.0f / kColumns - 0.022f;
      const float wv0 = v0 + 0.030f, wv1 = v0 + 1.0f / kRows - 0.020f;
      const bool lit = hash01(col, row, 52) < 0.28f;
      fillRect(c, wu0 - 0.005f, wv0 - 0.005f, wu1 + 0.005f, wv1 + 0.005f, Rgb{0.20f, 0.21f, 0.23f});
      paint(
          c, wu0, wv0, wu1, wv1, [](float, float) { return true; },
          [&](float u, float v, Rgb) {
            const float down = (v - wv0) / (wv1 - wv0), across = (u - wu0) / (wu1 - wu0);
            if (lit) return mix(Rgb{1.0f, 0.90f, 0.58f}, Rgb{0.95f, 0.72f, 0.35f}, down);
            Rgb glass = mix(Rgb{0.18f, 0.30f, 0.46f}, Rgb{0.34f, 0.50f, 0.66f}, down);
            if (std::fabs(across - down * 0.6f - 0.15f) < 0.08f) glass = mix(glass, Rgb{0.75f, 0.85f, 0.95f}, 0.45f);
            return glass;
          });
      const float mid = (wu0 + wu1) / 2;
      fillRect(c, mid - 0.003f, wv0, mid + 0.003f, wv1, Rgb{0.20f, 0.21f, 0.23f});  // mullion
    }
  }
  return downsample(c, kSuper);
}

// ---------------------------------------------------------------------------------------------
// Billboards

void planeSilhouette(Canvas& c, float cu, float cv, float size, Rgb colour) {
  fillBand(c, cu - size, cv, cu + size, cv, size * 0.34f, colour);                                         // fuselage
  fillBand(c, cu + size * 0.1f, cv - size * 0.8f, cu + size * 0.25f, cv + size * 0.8f, size * 0.3f, colour);  // wing
  fillBand(c, cu - size * 0.9f, cv - size * 0.35f, cu - size * 0.82f, cv + size * 0.35f, size * 0.22f, colour);  // tail
}

Canvas billboardMain() {
  Canvas c(512 * kSuper, 512 * kSuper);
  paint(
      c, 0, 0, 1, 1, [](float, float) { return true; },
      [](float, float v, Rgb) { return mix(Rgb{0.10f, 0.14f, 0.42f}, Rgb{0.98f, 0.55f, 0.22f}, std::pow(v, 1.4f)); });
  fillCircle(c, 0.72f, 0.78f, 0.16f, Rgb{1.0f, 0.82f, 0.35f});
  for (int i = 0; i < 7; ++i) {  // a skyline along the bottom
    const float u0 = 0.04f + i * 0.135f, top = 0.70f + 0.2f * hash01(i, 0, 61);
    fillRect(c, u0, top, u0 + 0.11f, 1, Rgb{0.12f, 0.10f, 0.18f});
  }
  planeSilhouette(c, 0.30f, 0.20f, 0.10f, Rgb{0.95f, 0.95f, 1.0f});
  const Rgb shadow{0.05f, 0.04f, 0.10f};
  drawText(c, "Vantorel", 0.5f, 0.46f, 0.15f, 0.84f, Rgb{1, 1, 1}, &shadow);
  const float edge = 0.035f;
  const Rgb frame{0.90f, 0.90f, 0.88f};
  fillRect(c, 0, 0, 1, edge, frame);
  fillRect(c, 0, 1 - edge, 1, 1, frame);
  fillRect(c, 0, 0, edge, 1, frame);
  fillRect(c, 1 - edge, 0, 1, 1, frame);
  return downsample(c, kSuper);
}

Canvas billboardSafety() {
  Canvas c(512 * kSuper, 512 * kSuper);
  paint(
      c, 0, 0, 1, 1, [](float, float) { return true; },
      [](float u, float v, Rgb) {
        return std::fmod(u + v + 4, 0.25f) < 0.125f ? Rgb{0.10f, 0.45f, 0.25f} : Rgb{0.14f, 0.55f, 0.32f};
      });
  fillRect(c, 0.08f, 0.28f, 0.92f, 0.72f, Rgb{0.96f, 0.96f, 0.92f});
  drawText(c, "FLY SAFE", 0.5f, 0.43f, 0.11f, 0.76f, Rgb{0.10f, 0.35f, 0.20f});
  drawText(c, "keep clear of the towers", 0.5f, 0.60f, 0.045f, 0.76f, Rgb{0.2f, 0.2f, 0.2f});
  return downsample(c, kSuper);
}

Canvas billboardCityAir() {
  Canvas c(256 * kSuper, 256 * kSuper, Rgb{0.98f, 0.80f, 0.10f});
  paint(
      c, 0, 0, 1, 1, [](float u, float v) { return u < 0.08f || v < 0.08f || u > 0.92f || v > 0.92f; },
      [](float u, float v, Rgb) { return std::fmod(u - v + 4, 0.1f) < 0.05f ? Rgb{0.08f, 0.08f, 0.08f} : Rgb{0.98f, 0.80f, 0.10f}; });
  planeSilhouette(c, 0.5f, 0.33f, 0.18f, Rgb{0.08f, 0.08f, 0.08f});
  drawText(c, "CITY AIR", 0.5f, 0.70f, 0.12f, 0.78f, Rgb{0.08f, 0.08f, 0.08f});
  return downsample(c, kSuper);
}

// ---------------------------------------------------------------------------------------------
// The icon: a plane over a night skyline on a rounded tile, in the billboard's colours.

// The tile's picture and its opacity (white where opaque), at the size asked for.
struct IconImage {
  Canvas colour, opacity;
};

IconImage iconImage(int size) {
  const int big = size * kSuper * 2;
  Canvas c(big, big), mask(big, big);
  const float corner = 0.18f, inset = size <= 16 ? 0.0f : 0.03f;
  auto insideTile = [&](float u, float v) {
    const float lo = inset + corner, hi = 1 - inset - corner;
    const float du = std::max({lo - u, 0.0f, u - hi}), dv = std::max({lo - v, 0.0f, v - hi});
    return du * du + dv * dv <= corner * corner && u >= inset && v >= inset && u <= 1 - inset && v <= 1 - inset;
  };
  paint(mask, 0, 0, 1, 1, insideTile, [](float, float, Rgb) { return Rgb{1, 1, 1}; });
  paint(c, 0, 0, 1, 1, [](float, float) { return true; },
        [](float, float v, Rgb) { return mix(Rgb{0.10f, 0.14f, 0.42f}, Rgb{0.98f, 0.55f, 0.22f}, std::pow(v, 1.6f)); });
  fillCircle(c, 0.74f, 0.70f, 0.16f, Rgb{1.0f, 0.82f, 0.35f});
  static const float kTops[] = {0.62f, 0.48f, 0.70f, 0.56f, 0.66f};
  for (int i = 0; i < 5; ++i) {  // the skyline
    const float u0 = 0.06f + i * 0.18f;
    fillRect(c, u0, kTops[i], u0 + 0.15f, 1, Rgb{0.12f, 0.10f, 0.18f});
    if (size >= 32)  // lit windows where there is room for them
      for (float v = kTops[i] + 0.06f; v < 0.9f; v += 0.09f)
        fillRect(c, u0 + 0.04f, v, u0 + 0.07f, v + 0.035f, Rgb{1.0f, 0.85f, 0.45f});
  }
  planeSilhouette(c, 0.46f, 0.31f, 0.25f, Rgb{0.97f, 0.97f, 1.0f});
  return {downsample(c, kSuper * 2), downsample(mask, kSuper * 2)};
}

// An icon file of several sizes, each a 32-bit image with its alpha and the one-bit mask that
// older readers use, rows bottom-up as in a BMP.
bool writeIco(const std::string& path, const std::vector<int>& sizes) {
  std::vector<uint8_t> directory, images;
  auto put16 = [](std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v & 255));
    out.push_back(uint8_t((v >> 8) & 255));
  };
  auto put32 = [&](std::vector<uint8_t>& out, uint32_t v) {
    put16(out, int(v & 0xFFFF));
    put16(out, int(v >> 16));
  };
  const uint32_t headerSize = 6 + 16 * uint32_t(sizes.size());
  put16(directory, 0);
  put16(directory, 1);  // an icon
  put16(directory, int(sizes.size()));
  for (int size : sizes) {
    const IconImage icon = iconImage(size);
    std::vector<uint8_t> image;
    put32(image, 40);  // BITMAPINFOHEADER, the height counting the mask's rows too
    put32(image, uint32_t(size));
    put32(image, uint32_t(size * 2));
    put16(image, 1);
    put16(image, 32);
    for (int i = 0; i < 6; ++i) put32(image, 0);
    for (int y = size - 1; y >= 0; --y)
      for (int x = 0; x < size; ++x) {
        const Rgb p = icon.colour.at(x, y);
        const float alpha = std::clamp(icon.opacity.at(x, y).r, 0.0f, 1.0f);
        for (float channel : {p.b, p.g, p.r})
          image.push_back(uint8_t(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255)));
        image.push_back(uint8_t(std::lround(alpha * 255)));
      }
    const int maskPitch = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
      std::vector<uint8_t> row(size_t(maskPitch), 0);
      for (int x = 0; x < size; ++x)
        if (icon.opacity.at(x, y).r < 0.5f) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      image.insert(image.end(), row.begin(), row.end());
    }
    directory.push_back(uint8_t(size >= 256 ? 0 : size));
    directory.push_back(uint8_t(size >= 256 ? 0 : size));
    directory.push_back(0);  // no palette
    directory.push_back(0);
    put16(directory, 1);   // planes
    put16(directory, 32);  // bits per pixel
    put32(directory, uint32_t(image.size()));
    put32(directory, headerSize + uint32_t(images.size()));
    images.insert(images.end(), image.begin(), image.end());
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(directory.data(), 1, directory.size(), file) == directory.size();
  ok = ok && std::fwrite(images.data(), 1, images.size(), file) == images.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <assets folder> <font.ttf>\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  std::vector<unsigned char> fontData;
  if (FILE* f = std::fopen(argv[2], "rb")) {
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) fontData.insert(fontData.end(), buffer, buffer + n);
    std::fclose(f);
  }
  if (fontData.empty() || !stbtt_InitFont(&font, fontData.data(), stbtt_GetFontOffsetForIndex(fontData.data(), 0))) {
    std::fprintf(stderr, "can't read the font %s\n", argv[2]);
    return 1;
  }

  bool ok = true;
  ok &= writeBmp(root + "/data/lowres.bmp", restingCrate());
  ok &= writeBmp(root + "/data/pac.bmp", planeSkin());
  ok &= writeBmp(root + "/data/map.bmp", groundMap());
  ok &= writeJpeg(root + "/data/bb1.jpg", billboardMain());
  ok &= writeGif(root + "/data/bb3.gif", billboardCityAir());
  ok &= writeJpeg(root + "/data/bb2.jpg", billboardSafety());
  for (int n = 1; n <= 5; ++n) ok &= writeJpeg(root + "/info/" + std::to_string(n) + ".jpg", crateFace(n));
  ok &= writeJpeg(root + "/info/6.jpg", towerFacade());
  ok &= writeIco(root + "/vantorel.ico", {16, 32, 48});
  if (!ok) std::fprintf(stderr, "writing the images failed\n");
  return ok ? 0 : 1;
}
