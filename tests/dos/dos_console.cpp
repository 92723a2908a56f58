#include "dos_console.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process.h"
#include "transcript.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// ---------------------------------------------------------------------------
// The X server
// ---------------------------------------------------------------------------

// The display numbers that the tests may take, from the environment
// (STACKMENU_XVFB_DISPLAYS=FIRST-LAST, both taken) or :71 to :139.
std::pair<int, int> display_range() {
  const char *range = std::getenv("STACKMENU_XVFB_DISPLAYS");
  if (range == nullptr || *range == '\0')
    return {71, 139};
  int first = 0, last = 0;
  char end = '\0';
  // The extra %c catches trailing text: "71-139" converts two items and is accepted, while
  // "71-139x" converts three and is refused, as is "71", which converts one.
  if (std::sscanf(range, "%d-%d%c", &first, &last, &end) != 2 || first < 0 ||
      last < first)
    throw std::runtime_error(std::string("STACKMENU_XVFB_DISPLAYS is ") +
                             range + ", not FIRST-LAST (such as 71-139)");
  return {first, last};
}

// An Xvfb of the tests' own, on the first display number of the range that
// is free, started at the first use and stopped when the tests end.
class x_server {
public:
  x_server() {
    auto [first, last] = display_range();
    for (int n = first; n <= last && pid_ < 0; ++n) {
      std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (fs::exists(socket) || fs::exists(lock))
        continue;
      std::string name = ":" + std::to_string(n);
      pid_t pid = fork();
      if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", nullptr);
        _exit(127);
      }
      // The number is this Xvfb's once its lock file holds its pid and its
      // socket is there: another's Xvfb, started on the same number at the
      // same time, finds the lock taken and ends.
      auto owned = [&] {
        std::ifstream f(lock);
        long holder = 0;
        return f >> holder && holder == pid && fs::exists(socket);
      };
      bool ended = false;
      for (int i = 0; i < 200 && !owned(); ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
          ended = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!ended && owned()) {
        pid_ = pid;
        name_ = name;
      } else if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    if (pid_ < 0)
      throw std::runtime_error(
          "no X server could be started on displays :" + std::to_string(first) +
          " to :" + std::to_string(last));
    setenv("DISPLAY", name_.c_str(), 1);
  }

  ~x_server() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  const std::string &name() const { return name_; }

private:
  pid_t pid_ = -1;
  std::string name_;
};

// The server starts at the first call and is stopped by the static's destructor at exit. If the
// constructor throws, the next call tries again.
const x_server &display() {
  static x_server server;
  return server;
}

std::string command_out(const std::vector<std::string> &command) {
  return run_command(command).out;
}

// ---------------------------------------------------------------------------
// Screenshots
// ---------------------------------------------------------------------------

struct image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels; // 0xRRGGBB, row by row

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
};

// A window's contents, in X's window dump format (big-endian header, then
// the colour map, then the pixels in the header's byte order).
image screenshot(const std::string &window) {
  // Any failure gives an image of width and height 0, which is_drawn() refuses, so callers can
  // simply poll again.
  std::string d = command_out({"xwd", "-silent", "-id", window});
  image img;
  if (d.size() < 100)
    return img;
  auto field = [&](int i) {
    const unsigned char *p =
        reinterpret_cast<const unsigned char *>(d.data()) + i * 4;
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
           std::uint32_t{p[2]} << 8 | p[3];
  };
  // The fields are numbered as 32-bit words of the dump's header: its own size, the picture's
  // size, byte order (0 is least significant first), bits per pixel, bytes per line, the three
  // colour masks and the number of colour map entries.
  std::uint32_t header = field(0), width = field(4), height = field(5),
                lsb_first = field(7) == 0, bits = field(11), line = field(12),
                red = field(14), green = field(15), blue = field(16),
                colours = field(19);
  // A colour map entry takes 12 bytes, so a header of 160 bytes with 256 entries puts the first
  // pixel at 160 + 3072 = 3232.
  std::size_t offset = header + colours * 12;
  if (bits != 32 || d.size() < offset + static_cast<std::size_t>(line) * height)
    return img;
  // Shifts value and mask down together until the mask's lowest set bit is bit 0. With mask
  // 0x00FF00, the value 0x123456 gives 0x34; an empty mask gives 0.
  auto channel = [](std::uint32_t v, std::uint32_t mask) {
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      v >>= 1;
    }
    return v & mask & 0xFF;
  };
  img.width = static_cast<int>(width);
  img.height = static_cast<int>(height);
  img.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows are stepped by the header's line length, not by width * 4, since a line may be padded.
    const unsigned char *row = reinterpret_cast<const unsigned char *>(
        d.data() + offset + static_cast<std::size_t>(y) * line);
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char *p = row + x * 4;
      std::uint32_t v =
          lsb_first ? p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24
                    : std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
      img.pixels.push_back(channel(v, red) << 16 | channel(v, green) << 8 |
                           channel(v, blue));
    }
  }
  return img;
}

// ---------------------------------------------------------------------------
// Cells and glyphs
// ---------------------------------------------------------------------------

constexpr int screen_rows = 25, screen_cols = 80;

// The colour of a pixel: one of the 16, whose channels are 00h, 55h, AAh
// and FFh, or as near as a machine's DAC of 6 bits a channel makes them
// (A8h for AAh on machine=vgaonly).
colour colour_of(std::uint32_t rgb) {
  std::uint32_t exact = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int v = static_cast<int>(rgb >> shift & 0xFF), level = (v + 0x2A) / 0x55;
    if (std::abs(v - level * 0x55) > 4)
      return no_colour;
    exact |= static_cast<std::uint32_t>(level * 0x55) << shift;
  }
  rgb = exact;
  static const std::uint32_t palette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i)
    if (palette[i] == rgb)
      return static_cast<colour>(i);
  return no_colour;
}

// The pixels of one cell, and which of them are of the colour c (or, with
// other, of any other colour).
struct cell_pixels {
  std::vector<std::uint32_t> px;
  std::string mask_of(std::uint32_t c, bool other = false) const {
    std::string m;
    for (std::uint32_t p : px)
      m += (p == c) != other ? '1' : '0';
    return m;
  }
};

cell_pixels pixels_of(const image &img, int row, int col) {
  // The cell size follows from the window: 640 by 400 pixels gives cells of 8 by 16. Pixels left
  // over by the division, at the right and bottom, are ignored.
  int w = img.width / screen_cols, h = img.height / screen_rows;
  cell_pixels c;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      c.px.push_back(img.at(col * w + x, row * h + y));
  return c;
}

// The font's glyphs, as masks of foreground pixels, each with the character
// it shows. Characters that look alike (NUL, blank and FFh) go by the one
// that a test would write: printable ASCII first.
using glyph_table = std::map<std::string, unsigned char>;

cell read_cell(const glyph_table &glyphs, const cell_pixels &c) {
  std::map<std::uint32_t, int> seen;
  for (std::uint32_t p : c.px)
    ++seen[p];
  cell out;
  // A cell of one colour is a blank: only its background can be known, so ch and fg keep their
  // defaults. More than two colours cannot be a glyph, and the cell stays unread.
  if (seen.size() == 1) {
    out.bg = colour_of(seen.begin()->first);
    out.read = true;
    return out;
  }
  if (seen.size() != 2)
    return out;
  std::uint32_t a = seen.begin()->first, b = std::next(seen.begin())->first;
  // The colour of fewer pixels is the more likely foreground.
  if (seen[a] > seen[b])
    std::swap(a, b);
  // Both ways round are tried, because a dense glyph such as a nearly full block has more
  // foreground than background pixels, and the first guess then finds no mask.
  for (auto [fg, bg] : {std::pair{a, b}, std::pair{b, a}}) {
    auto g = glyphs.find(c.mask_of(fg));
    if (g != glyphs.end()) {
      out.ch = g->second;
      out.fg = colour_of(fg);
      out.bg = colour_of(bg);
      out.read = true;
      return out;
    }
  }
  return out;
}

// The least size at which a cell is at least one pixel wide and high; a failed screenshot, 0 by 0,
// does not pass.
bool is_drawn(const image &img) {
  return img.width >= screen_cols && img.height >= screen_rows;
}

std::vector<std::string> dosbox_windows() {
  std::vector<std::string> ids;
  std::istringstream out(
      command_out({"xdotool", "search", "--class", "dosbox"}));
  for (std::string id; out >> id;)
    ids.push_back(id);
  return ids;
}

const glyph_table &glyphs(const std::string &machine);

} // namespace

// ---------------------------------------------------------------------------
// The console
// ---------------------------------------------------------------------------

std::string console_missing() {
  for (const char *tool : {"Xvfb", "xdotool", "xwd", "dosbox"})
    if (run_command({"sh", "-c", std::string("command -v ") + tool})
            .out.empty())
      return std::string(tool) + " is not installed";
  return "";
}

dos_console::dos_console(std::vector<std::string> batch,
                         std::vector<std::pair<std::string, std::string>> files,
                         const std::string &machine)
    : dos_console(batch, files, machine, true) {}

// Its window is the one that was not there before it started.
dos_console::dos_console(std::vector<std::string> batch,
                         std::vector<std::pair<std::string, std::string>> files,
                         const std::string &machine, bool learn_first)
    : machine_(machine) {
  if (learn_first)
    glyphs(machine);
  box_.set_machine(machine);
  const std::string &x = display().name();
  for (const auto &[name, bytes] : files)
    box_.put(name, bytes);
  for (int attempt = 0; attempt < 4 && window_.empty(); ++attempt) {
    std::vector<std::string> before = dosbox_windows();
    box_.start_window(batch, x);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (window_.empty() && std::chrono::steady_clock::now() < until) {
      for (const std::string &id : dosbox_windows())
        if (std::find(before.begin(), before.end(), id) == before.end() &&
            is_drawn(screenshot(id)))
          window_ = id;
      if (window_.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (window_.empty())
      box_.stop(); // to be started again, its window gone with it
  }
  if (window_.empty())
    throw std::runtime_error("DOSBox opened no window");
}

dos_console::~dos_console() = default;

// Line feeds are sent as the Return key and the text between them is typed: "1\nab\n" becomes 1,
// Return, ab, Return, and the empty piece at the end types nothing.
void dos_console::type(const std::string &text, int delay_ms) {
  // Without a window argument xdotool sends keys to whichever window has the focus, so this one is
  // given it first.
  command_out({"xdotool", "windowfocus", window_});
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    std::string part = text.substr(start, nl - start);
    if (!part.empty())
      command_out(
          {"xdotool", "type", "--delay", std::to_string(delay_ms), part});
    if (nl == std::string::npos)
      break;
    command_out({"xdotool", "key", "Return"});
    start = nl + 1;
  }
}

void dos_console::key(const std::string &name) {
  command_out({"xdotool", "windowfocus", window_});
  command_out({"xdotool", "key", name});
}

namespace {

// Merges several frames of one screen. Each cell takes the first frame in which it can be read, so
// a character hidden by the blinking cursor in one frame is found in another. The first cell, in
// reading order, whose pixels differ from the first frame is taken as the cursor; with a single
// frame none is found.
dos_screen read_screen(const std::vector<image> &frames,
                       const glyph_table &table) {
  dos_screen s;
  s.cells.assign(screen_rows, std::vector<cell>(screen_cols));
  if (frames.empty() || !is_drawn(frames[0]))
    return s;
  for (int r = 0; r < screen_rows; ++r)
    for (int c = 0; c < screen_cols; ++c) {
      bool changes = false;
      cell_pixels first = pixels_of(frames[0], r, c);
      for (const image &f : frames) {
        cell_pixels p = pixels_of(f, r, c);
        changes = changes || p.px != first.px;
        if (!s.cells[r][c].read)
          s.cells[r][c] = read_cell(table, p);
      }
      if (changes && s.cursor_row < 0) {
        s.cursor_row = r;
        s.cursor_col = c;
      }
    }
  return s;
}

// The glyphs of a machine's font, read once off the screen that CHARS.COM
// shows there: character c at row c / 32, column c % 32, grey (in the
// machine's own shade) on black.
const glyph_table &glyphs(const std::string &machine) {
  static std::map<std::string, glyph_table> tables;
  auto known = tables.find(machine);
  if (known != tables.end())
    return known->second;
  glyph_table t;
  {
    dos_console chars({"CHARS.COM"}, {}, machine, false);
    image img;
    // Drawn once the last character that shows anything is there: FEh, a
    // small square.
    for (int i = 0; i < 300; ++i) {
      img = screenshot(chars.window());
      std::map<std::uint32_t, int> seen;
      if (is_drawn(img))
        for (std::uint32_t p : pixels_of(img, 7, 30).px)
          ++seen[p];
      if (seen.size() == 2)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string order;
    for (int c = 0x20; c < 0x7F; ++c)
      order += static_cast<char>(c);
    for (int c = 0; c < 256; ++c)
      if (c < 0x20 || c >= 0x7F)
        order += static_cast<char>(c);
    for (char ch : order) {
      unsigned char c = static_cast<unsigned char>(ch);
      std::string m = pixels_of(img, c / 32, c % 32).mask_of(0x000000, true);
      t.emplace(m, c); // the first character of a look keeps it
    }
    chars.key("space");
    chars.finish();
  }
  return tables.emplace(machine, std::move(t)).first->second;
}

} // namespace

dos_screen dos_console::screen(bool cursor) {
  const glyph_table &table = glyphs(machine_);
  std::vector<image> frames = {screenshot(window_)};
  for (int i = 1; cursor && i < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    frames.push_back(screenshot(window_));
  }
  return read_screen(frames, table);
}

bool dos_console::wait_for(const std::function<bool(const dos_screen &)> &pred,
                           std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it gets at least one try even with a limit of
  // zero.
  while (!pred(screen())) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The text must have no trailing padding, as it is compared with a trimmed row; row must be 0 to
// 24.
bool dos_console::wait_for_row(int row, const std::string &text) {
  return wait_for([&](const dos_screen &s) { return s.rows()[row] == text; });
}

// Judges raw pixels rather than cells, so it needs no glyph to be readable. One pixel of a colour
// outside the list is enough to keep waiting, for up to about 15 seconds.
bool dos_console::wait_for_colours(const std::vector<colour> &only) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    image img = screenshot(window_);
    bool all = is_drawn(img);
    for (std::size_t i = 0; all && i < img.pixels.size(); ++i)
      all = std::find(only.begin(), only.end(), colour_of(img.pixels[i])) !=
            only.end();
    if (all)
      return true;
    if (std::chrono::steady_clock::now() > until)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

::testing::AssertionResult dos_console::finish() {
  return box_.finish(std::chrono::seconds(30));
}

std::vector<std::string> dos_screen::rows() const {
  std::vector<std::string> out;
  for (const auto &row : cells) {
    std::string text;
    // An unread cell shows as '?', which looks the same as a real question mark; the cell's read
    // flag tells them apart.
    for (const cell &c : row)
      text += c.read ? static_cast<char>(c.ch) : '?';
    out.push_back(transcript::trimmed(text));
  }
  // Keeps the result at 25 rows even for a screen with no cells, so that a row can be indexed
  // without a check.
  out.resize(screen_rows);
  return out;
}

std::string dos_screen::text() const {
  std::string t;
  for (const std::string &r : rows())
    t += r + "\n";
  return t;
}

} // namespace testing_support
