#include "qtlayer/imaging/wipe_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qtl {
namespace {

constexpr double kPi = std::numbers::pi;
// Directions as clockwise angles from +x on a screen whose y grows downward.
constexpr double kRight = 0, kDown = kPi / 2, kLeft = kPi, kUp = 3 * kPi / 2;

double Wrap(double a) noexcept {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}
// The angle, clockwise or counter-clockwise from `start`, of the point (dx, dy) about a pivot.
double Clockwise(double dx, double dy, double start) noexcept { return Wrap(std::atan2(dy, dx) - start); }
double Counter(double dx, double dy, double start) noexcept { return Wrap(start - std::atan2(dy, dx)); }
// The angle between (dx, dy) and the direction `axis`, 0 to pi, either way round.
double AwayFrom(double dx, double dy, double axis) noexcept {
  const double a = Clockwise(dx, dy, axis);
  return a > kPi ? 2 * kPi - a : a;
}
double Frac(double v) noexcept { return v - std::floor(v); }

// A point of the frame in the forms the shapes use.
struct Point {
  double u, v;    // 0..1 across and down the frame
  double cx, cy;  // -1..1 from the centre, relative to the frame
  double px, py;  // pixels from the centre
  double qx, qy;  // from the centre in units of half the shorter side: shapes keep their form
  double w, h;
};

// Regular polygon of n sides about the centre, one side's outward normal at `normal`.
double Polygon(const Point& p, int n, double normal) noexcept {
  double f = -1e9;
  for (int i = 0; i < n; ++i) {
    const double a = normal + 2 * kPi * i / n;
    f = std::max(f, p.qx * std::cos(a) + p.qy * std::sin(a));
  }
  return f;
}

// The smallest scale r at which the disc of radius rR about r*(cx, cy) holds the point: the
// shape of a disc that grows from a point inside it (|c| < R).
double DiscScale(double x, double y, double cx, double cy, double radius) noexcept {
  const double a = cx * cx + cy * cy - radius * radius;  // < 0
  const double b = x * cx + y * cy;
  return (b - std::sqrt(b * b - a * (x * x + y * y))) / a;
}

// A lens pointed along x: |y| <= k (1 - x^2) grown by r, solved for r.
double Lens(double x, double y) noexcept {
  constexpr double k = 0.6;
  const double ay = std::abs(y);
  return (ay + std::sqrt(ay * ay + 4 * k * k * x * x)) / (2 * k);
}

double Star(const Point& p, int points) noexcept {
  const double rho = std::hypot(p.qx, p.qy);
  const double w = Frac(points * Clockwise(p.qx, p.qy, kUp) / (2 * kPi));
  constexpr double inner = 0.45;
  const double reach = 1 - (1 - inner) * (1 - std::abs(2 * w - 1));
  return rho / reach;
}

double Heart(const Point& p) noexcept {
  const double x = p.qx, y = -p.qy - 0.15;  // y up, centred
  const double rho = std::hypot(x, y);
  if (rho == 0) return 0;
  const double reach = 1 - 0.75 * (y / rho);  // a cardioid: dented at the top, pointed below
  return rho / reach;
}

double Keyhole(const Point& p) noexcept {
  const double circle = DiscScale(p.qx, p.qy, 0, -0.35, 0.55);
  const double trapezoid = std::max({p.qy / 0.9, (std::abs(p.qx) - 0.35 * p.qy) / 0.3, -p.qy / 0.3});
  return std::min(circle, trapezoid);
}

double Arrowhead(const Point& p, double pointing) noexcept {
  // Rotate so that the arrow points up (-y), then a triangle with a notch at its back.
  const double a = kUp - pointing;
  const double x = p.qx * std::cos(a) - p.qy * std::sin(a);
  const double y = p.qx * std::sin(a) + p.qy * std::cos(a);
  const double sides = std::max(0.866 * x - 0.5 * y, -0.866 * x - 0.5 * y);
  const double notch = std::min((y - 0.8 * x) / 0.35, (y + 0.8 * x) / 0.35);
  return std::max(sides, notch);
}

double ZigZag(double along) noexcept { return 0.06 * std::abs(2 * Frac(along * 6) - 1); }

// Each of two hands sweeps its half of the frame; `first` tells which half a point is in.
double TwoHands(bool first, double a, double b, double span) noexcept { return (first ? a : b) / span; }

double EdgeWipe(int32_t code, const Point& p) noexcept {
  const double u = p.u, v = p.v, ax = std::abs(p.cx), ay = std::abs(p.cy);
  switch (code) {
    case 2: return v;
    case 3: return std::max(u, v);
    case 4: return std::max(1 - u, v);
    case 5: return std::max(1 - u, 1 - v);
    case 6: return std::max(u, 1 - v);
    case 7: return std::max(std::min(u, 1 - u), std::min(v, 1 - v));
    case 8: return std::max(std::abs(2 * Frac(2 * u) - 1), std::abs(2 * Frac(2 * v) - 1));
    case 21: return ax;
    case 22: return ay;
    case 23: return std::max(ax, v);
    case 24: return std::max(ay, 1 - u);
    case 25: return std::max(ax, 1 - v);
    case 26: return std::max(ay, u);
    case 41: return u + v;
    case 42: return 1 - u + v;
    case 43: return (1 - ay) + ax;
    case 44: return (1 - ax) + ay;
    case 45: return std::abs(u + v - 1);
    case 46: return std::abs(u - v);
    case 47: return std::min(AwayFrom(p.px, p.py, kUp), std::min(AwayFrom(p.px, p.py, kDown),
                             std::min(AwayFrom(p.px, p.py, kLeft), AwayFrom(p.px, p.py, kRight))));
    case 48: return std::abs(ax + ay - 1);
    case 61: return v + 0.5 * ax;
    case 62: return 1 - u + 0.5 * ay;
    case 63: return 1 - v + 0.5 * ax;
    case 64: return u + 0.5 * ay;
    case 65: return std::abs(ax - (1 - v));
    case 66: return std::abs(ay - u);
    case 67: return std::abs(ax - v);
    case 68: return std::abs(ay - (1 - u));
    case 71: return u + ZigZag(v);
    case 72: return v + ZigZag(u);
    case 73: return ax + ZigZag(v);
    case 74: return ay + ZigZag(u);
    default: return u;  // 1
  }
}

double IrisWipe(int32_t code, const Point& p) noexcept {
  switch (code) {
    case 101: return std::max(std::abs(p.cx), std::abs(p.cy));
    case 102: return std::abs(p.cx) + std::abs(p.cy);
    case 103: return Polygon(p, 3, kDown);   // triangles: apex up, right, down, left
    case 104: return Polygon(p, 3, kLeft);
    case 105: return Polygon(p, 3, kUp);
    case 106: return Polygon(p, 3, kRight);
    case 107: return Arrowhead(p, kUp);
    case 108: return Arrowhead(p, kRight);
    case 109: return Arrowhead(p, kDown);
    case 110: return Arrowhead(p, kLeft);
    case 111: return Polygon(p, 5, kDown);   // pentagons: apex up, down
    case 112: return Polygon(p, 5, kUp);
    case 113: return Polygon(p, 6, kDown);   // hexagons: flat top and bottom, flat sides
    case 114: return Polygon(p, 6, kRight);
    case 119: return std::hypot(p.px, p.py);
    case 120: return std::hypot(p.qx / 2, p.qy);
    case 121: return std::hypot(p.qx, p.qy / 2);
    case 122: return Lens(p.qx / 1.6, p.qy / 1.6);
    case 123: return Lens(p.qy / 1.6, p.qx / 1.6);
    case 124: return std::pow(std::pow(p.qx / 2, 4) + std::pow(p.qy, 4), 0.25);
    case 125: return std::pow(std::pow(p.qx, 4) + std::pow(p.qy / 2, 4), 0.25);
    case 127: return Star(p, 4);
    case 128: return Star(p, 5);
    case 129: return Star(p, 6);
    case 130: return Heart(p);
    default: return Keyhole(p);  // 131
  }
}

double ClockWipe(int32_t code, const Point& p) noexcept {
  const double x = p.px, y = p.py, w = p.w, h = p.h;
  const bool top = p.v < 0.5, left = p.u < 0.5;
  switch (code) {
    case 201: return Clockwise(x, y, kUp);
    case 202: return Clockwise(x, y, kRight);
    case 203: return Clockwise(x, y, kDown);
    case 204: return Clockwise(x, y, kLeft);
    case 205: return std::fmod(Clockwise(x, y, kUp), kPi);
    case 206: return std::fmod(Clockwise(x, y, kLeft), kPi);
    case 207: return std::fmod(Clockwise(x, y, kUp), kPi / 2);
    case 211: return AwayFrom(x, y, kUp);
    case 212: return AwayFrom(x, y, kRight);
    case 213: return std::min(AwayFrom(x, y, kUp), AwayFrom(x, y, kDown));
    case 214: return std::min(AwayFrom(x, y, kLeft), AwayFrom(x, y, kRight));
    // One hand pivoting at an edge's midpoint, sweeping clockwise across the frame.
    case 221: return Clockwise(x, y + h / 2, kRight);
    case 222: return Clockwise(x - w / 2, y, kDown);
    case 223: return Clockwise(x, y - h / 2, kLeft);
    case 224: return Clockwise(x + w / 2, y, kUp);
    // Two hands, at the top and bottom (left and right) midpoints, each over its half.
    case 225: return TwoHands(top, Clockwise(x, y + h / 2, kRight), Counter(x, y - h / 2, kRight), kPi);
    case 226: return TwoHands(left, Clockwise(x + w / 2, y, kUp), Counter(x - w / 2, y, kUp), kPi);
    case 227: return TwoHands(top, Clockwise(x, y + h / 2, kRight), Clockwise(x, y - h / 2, kLeft), kPi);
    case 228: return TwoHands(left, Clockwise(x + w / 2, y, kUp), Clockwise(x - w / 2, y, kDown), kPi);
    // Fans with their axis at an edge's midpoint, opening from the opposite side.
    case 231: return AwayFrom(x, y + h / 2, kDown);
    case 232: return AwayFrom(x - w / 2, y, kLeft);
    case 233: return AwayFrom(x, y - h / 2, kUp);
    case 234: return AwayFrom(x + w / 2, y, kRight);
    case 235: return top ? AwayFrom(x, y + h / 2, kDown) : AwayFrom(x, y - h / 2, kUp);
    case 236: return left ? AwayFrom(x + w / 2, y, kRight) : AwayFrom(x - w / 2, y, kLeft);
    // Hands pivoting at corners.
    case 241: return Clockwise(x + w / 2, y + h / 2, kRight);
    case 242: return Counter(x + w / 2, y - h / 2, kRight);
    case 243: return Clockwise(x - w / 2, y - h / 2, kLeft);
    case 244: return Counter(x - w / 2, y + h / 2, kLeft);
    case 245: return p.u + p.v < 1 ? Clockwise(x + w / 2, y + h / 2, kRight) : Clockwise(x - w / 2, y - h / 2, kLeft);
    case 246: return p.v > p.u ? Counter(x + w / 2, y - h / 2, kRight) : Counter(x - w / 2, y + h / 2, kLeft);
    // Saloon doors: two hands hinged at the corners of one edge swing away from it.
    case 251: return left ? Clockwise(x + w / 2, y + h / 2, kRight) : Counter(x - w / 2, y + h / 2, kLeft);
    case 252: return top ? Counter(x + w / 2, y + h / 2, kDown) : Clockwise(x + w / 2, y - h / 2, kUp);
    case 253: return left ? Counter(x + w / 2, y - h / 2, kRight) : Clockwise(x - w / 2, y - h / 2, kLeft);
    case 254: return top ? Clockwise(x - w / 2, y + h / 2, kDown) : Counter(x - w / 2, y - h / 2, kUp);
    // Windshield wipers: hands at the centres of the halves (or quarters), each over its part.
    case 261: return top ? Clockwise(x, y + h / 4, kRight) : Counter(x, y - h / 4, kRight);
    case 262: return left ? Counter(x + w / 4, y, kUp) : Clockwise(x - w / 4, y, kUp);
    case 263: {
      const double qx = x + (left ? w / 4 : -w / 4), qy = y + (top ? h / 4 : -h / 4);
      return left ? Clockwise(qx, qy, kUp) : Counter(qx, qy, kUp);
    }
    default: {  // 264
      const double qx = x + (left ? w / 4 : -w / 4), qy = y + (top ? h / 4 : -h / 4);
      return top ? Clockwise(qx, qy, kRight) : Counter(qx, qy, kRight);
    }
  }
}

// --- matrix wipes ---

using Cells = std::vector<CellStep>;
constexpr int kC = WipeGrid::kColumns, kR = WipeGrid::kRows;

struct Cell {
  int c, r;
};

// Gives the cells of `path` their ordinals and directions (each toward the next cell; the last
// keeps the one it came in with), as one sequence of path.size() cells.
void Number(Cells& cells, const std::vector<Cell>& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    const Cell from = path[i > 0 && i + 1 == path.size() ? i - 1 : i];
    const Cell to = path[i + 1 < path.size() ? i + 1 : i];
    CellStep& step = cells[path[i].r * kC + path[i].c];
    step.ordinal = static_cast<float>(i);
    step.count = static_cast<float>(path.size());
    step.dx = static_cast<int8_t>(to.c - from.c);
    step.dy = static_cast<int8_t>(to.r - from.r);
  }
}

// Boustrophedon through a box of columns [c0, c1) and rows [r0, r1) from one of its corners:
// by rows (first along x) or by columns.
std::vector<Cell> Snake(int c0, int c1, int r0, int r1, bool fromRight, bool fromBottom, bool byRows) {
  std::vector<Cell> path;
  const int outer = byRows ? r1 - r0 : c1 - c0, inner = byRows ? c1 - c0 : r1 - r0;
  for (int i = 0; i < outer; ++i)
    for (int j0 = 0; j0 < inner; ++j0) {
      const int j = (i % 2 == 0) ? j0 : inner - 1 - j0;
      int c = byRows ? j : i, r = byRows ? i : j;
      if (fromRight) c = (c1 - c0) - 1 - c;
      if (fromBottom) r = (r1 - r0) - 1 - r;
      path.push_back({c0 + c, r0 + r});
    }
  return path;
}

// Zig-zag along the anti-diagonals of the whole grid from one corner.
std::vector<Cell> Diagonal(bool fromRight, bool fromBottom) {
  std::vector<Cell> path;
  for (int d = 0; d < kC + kR - 1; ++d)
    for (int k = 0; k <= d; ++k) {
      const int c = (d % 2 == 0) ? k : d - k, r = d - c;
      if (c >= kC || r >= kR) continue;
      path.push_back({fromRight ? kC - 1 - c : c, fromBottom ? kR - 1 - r : r});
    }
  return path;
}

// Inward spiral through a box from a corner, first in direction (dx, dy), turning clockwise or not.
std::vector<Cell> Spiral(int c0, int c1, int r0, int r1, Cell start, int dx, int dy, bool clockwise) {
  std::vector<Cell> path;
  std::vector<bool> seen(static_cast<size_t>(kC * kR), false);
  auto inside = [&](int c, int r) { return c >= c0 && c < c1 && r >= r0 && r < r1 && !seen[r * kC + c]; };
  Cell at = start;
  const size_t total = static_cast<size_t>((c1 - c0) * (r1 - r0));
  while (path.size() < total) {
    path.push_back(at);
    seen[at.r * kC + at.c] = true;
    if (!inside(at.c + dx, at.r + dy)) {
      // Turn: clockwise on a y-down screen takes (dx, dy) to (-dy, dx).
      const int ndx = clockwise ? -dy : dy, ndy = clockwise ? dx : -dx;
      dx = ndx, dy = ndy;
      if (!inside(at.c + dx, at.r + dy)) break;
    }
    at = {at.c + dx, at.r + dy};
  }
  return path;
}

// Two sequences over the whole grid run at once; each cell goes with the one that reaches it first.
void Earliest(Cells& cells, const std::vector<Cell>& a, const std::vector<Cell>& b) {
  Cells first(cells.size()), second(cells.size());
  Number(first, a);
  Number(second, b);
  float longest = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    cells[i] = second[i].ordinal < first[i].ordinal ? second[i] : first[i];
    longest = std::max(longest, cells[i].ordinal + 1);
  }
  for (CellStep& step : cells) step.count = longest;
}

void Waterfall(Cells& cells, bool fromRight, bool horizontal) {
  for (int r = 0; r < kR; ++r)
    for (int c = 0; c < kC; ++c) {
      CellStep& step = cells[r * kC + c];
      step.ordinal = static_cast<float>(r + (fromRight ? kC - 1 - c : c));
      step.count = kC + kR - 1;
      step.dx = static_cast<int8_t>(horizontal ? (fromRight ? -1 : 1) : 0);
      step.dy = static_cast<int8_t>(horizontal ? 0 : 1);
    }
}

}  // namespace

bool IsMatrixWipe(int32_t code) noexcept { return code >= 301; }

WipeGrid MakeWipeGrid(int32_t code) {
  WipeGrid grid;
  if (!IsMatrixWipe(code)) return grid;
  Cells& cells = grid.cells;
  cells.assign(static_cast<size_t>(kC * kR), CellStep{});
  const int hc = kC / 2, hr = kR / 2;
  switch (code) {
    case 301: Number(cells, Snake(0, kC, 0, kR, false, false, true)); break;
    case 302: Number(cells, Snake(0, kC, 0, kR, false, false, false)); break;
    case 303: Number(cells, Diagonal(false, false)); break;
    case 304: Number(cells, Diagonal(true, false)); break;
    case 305: Number(cells, Diagonal(true, true)); break;
    case 306: Number(cells, Diagonal(false, true)); break;
    case 310: Number(cells, Spiral(0, kC, 0, kR, {0, 0}, 1, 0, true)); break;
    case 311: Number(cells, Spiral(0, kC, 0, kR, {kC - 1, 0}, 0, 1, true)); break;
    case 312: Number(cells, Spiral(0, kC, 0, kR, {kC - 1, kR - 1}, -1, 0, true)); break;
    case 313: Number(cells, Spiral(0, kC, 0, kR, {0, kR - 1}, 0, -1, true)); break;
    case 314: Number(cells, Spiral(0, kC, 0, kR, {0, 0}, 0, 1, false)); break;
    case 315: Number(cells, Spiral(0, kC, 0, kR, {kC - 1, 0}, -1, 0, false)); break;
    case 316: Number(cells, Spiral(0, kC, 0, kR, {kC - 1, kR - 1}, 0, -1, false)); break;
    case 317: Number(cells, Spiral(0, kC, 0, kR, {0, kR - 1}, 1, 0, false)); break;
    // Two snakes at once, from two corners: vertical, horizontal, then diagonal.
    case 320: Earliest(cells, Snake(0, kC, 0, kR, false, false, false), Snake(0, kC, 0, kR, true, false, false)); break;
    case 321: Earliest(cells, Snake(0, kC, 0, kR, false, true, false), Snake(0, kC, 0, kR, true, true, false)); break;
    case 322: Earliest(cells, Snake(0, kC, 0, kR, false, false, false), Snake(0, kC, 0, kR, true, true, false)); break;
    case 323: Earliest(cells, Snake(0, kC, 0, kR, false, true, false), Snake(0, kC, 0, kR, true, false, false)); break;
    case 324: Earliest(cells, Snake(0, kC, 0, kR, false, false, true), Snake(0, kC, 0, kR, false, true, true)); break;
    case 325: Earliest(cells, Snake(0, kC, 0, kR, true, false, true), Snake(0, kC, 0, kR, true, true, true)); break;
    case 326: Earliest(cells, Snake(0, kC, 0, kR, false, false, true), Snake(0, kC, 0, kR, true, true, true)); break;
    case 327: Earliest(cells, Snake(0, kC, 0, kR, true, false, true), Snake(0, kC, 0, kR, false, true, true)); break;
    case 328: Earliest(cells, Diagonal(false, true), Diagonal(true, false)); break;
    case 329: Earliest(cells, Diagonal(false, false), Diagonal(true, true)); break;
    // Spirals in two or four boxes at once, each box its own sequence.
    case 340:
      Number(cells, Spiral(0, hc, 0, kR, {0, 0}, 1, 0, true));
      Number(cells, Spiral(hc, kC, 0, kR, {kC - 1, 0}, -1, 0, false));
      break;
    case 341:
      Number(cells, Spiral(0, hc, 0, kR, {0, kR - 1}, 1, 0, false));
      Number(cells, Spiral(hc, kC, 0, kR, {kC - 1, kR - 1}, -1, 0, true));
      break;
    case 342:
      Number(cells, Spiral(0, kC, 0, hr, {0, 0}, 0, 1, false));
      Number(cells, Spiral(0, kC, hr, kR, {0, kR - 1}, 0, -1, true));
      break;
    case 343:
      Number(cells, Spiral(0, kC, 0, hr, {kC - 1, 0}, 0, 1, true));
      Number(cells, Spiral(0, kC, hr, kR, {kC - 1, kR - 1}, 0, -1, false));
      break;
    case 344:
      Number(cells, Spiral(0, hc, 0, hr, {0, 0}, 0, 1, false));
      Number(cells, Spiral(hc, kC, 0, hr, {kC - 1, 0}, 0, 1, true));
      Number(cells, Spiral(0, hc, hr, kR, {0, kR - 1}, 0, -1, true));
      Number(cells, Spiral(hc, kC, hr, kR, {kC - 1, kR - 1}, 0, -1, false));
      break;
    case 345:
      Number(cells, Spiral(0, hc, 0, hr, {0, 0}, 1, 0, true));
      Number(cells, Spiral(hc, kC, 0, hr, {kC - 1, 0}, -1, 0, false));
      Number(cells, Spiral(0, hc, hr, kR, {0, kR - 1}, 1, 0, false));
      Number(cells, Spiral(hc, kC, hr, kR, {kC - 1, kR - 1}, -1, 0, true));
      break;
    case 350: Waterfall(cells, false, false); break;
    case 351: Waterfall(cells, true, false); break;
    case 352: Waterfall(cells, false, true); break;
    default: Waterfall(cells, true, true); break;  // 353
  }
  return grid;
}

double WipeShape(int32_t code, const WipeGrid& grid, double x, double y, int32_t width, int32_t height) noexcept {
  const double w = width, h = height, half = std::min(w, h) / 2;
  const Point p{x / w, y / h, 2 * x / w - 1, 2 * y / h - 1, x - w / 2, y - h / 2,
                (x - w / 2) / half, (y - h / 2) / half, w, h};
  if (IsMatrixWipe(code) && !grid.cells.empty()) {
    const double gx = p.u * kC, gy = p.v * kR;
    const int c = std::clamp(static_cast<int>(gx), 0, kC - 1), r = std::clamp(static_cast<int>(gy), 0, kR - 1);
    const CellStep& step = grid.cells[r * kC + c];
    // Within its cell, the pixel turns as a bar wipe in the sequence's direction.
    const double lx = gx - c - 0.5, ly = gy - r - 0.5;
    const int span = std::abs(step.dx) + std::abs(step.dy);
    const double local = span == 0 ? 0.5 : (step.dx * lx + step.dy * ly) / span + 0.5;
    return (step.ordinal + local) / step.count;
  }
  if (code >= 201) return ClockWipe(code, p);
  if (code >= 101) return IrisWipe(code, p);
  return EdgeWipe(code, p);
}

}  // namespace qtl
