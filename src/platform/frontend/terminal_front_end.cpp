/*
 * Shows each frame as text on a file descriptor and turns typed digits into button presses. Step
 * builds one draw list and uses it for the keys, the answer rules and the picture, so all three
 * work on the same buttons. The constructor sorts the input into keyboard, stream or none; once it
 * is none, the rules alone answer. Terminal settings changed here are put back by the destructor,
 * or by a signal handler that works from file-level copies.
 */
#include "platform/frontend/terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "platform/ui/button.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"

namespace platform {
namespace {

// The terminal settings to put back when a signal ends the process.
int restoreFd = -1;
termios restoreTermios{};

// Puts the terminal back with calls POSIX allows inside a signal handler, hence the raw write.
// Raising the signal again under its default action then ends the process as that signal normally
// would.
void RestoreAndRaise(int signal) {
  if (restoreFd >= 0) ::tcsetattr(restoreFd, TCSANOW, &restoreTermios);
  static const char kLeave[] = "\x1b[?25h\x1b[?1049l";
  [[maybe_unused]] auto ignored = ::write(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

bool IsBarRow(const std::string& row) {
  return row.find("█") != std::string::npos || row.find("░") != std::string::npos;
}

}  // namespace

TerminalFrontEnd* TerminalFrontEnd::Install(Player& player, const Options& options, std::string* error) {
  AnswerRules rules;
  if (options.answers && !AnswerRules::Parse(*options.answers, &rules, error)) return nullptr;
  auto front = std::make_unique<TerminalFrontEnd>(player, options, std::move(rules));
  return static_cast<TerminalFrontEnd*>(player.AdoptFrameSystem(std::move(front)));
}

TerminalFrontEnd::TerminalFrontEnd(Player& player, Options options, AnswerRules rules)
    : player_(player), options_(std::move(options)) {
  const int in = options_.inputFd;
  // A closed descriptor fails fcntl and stays None. /dev/null counts as a Stream and becomes None
  // at its first read.
  if (in >= 0 && ::fcntl(in, F_GETFL) != -1) input_ = ::isatty(in) ? Input::Keyboard : Input::Stream;
  if (input_ == Input::Keyboard && ::tcgetattr(in, &savedTermios_) == 0) {
    termios raw = savedTermios_;
    // Without ICANON a key arrives without Enter. ISIG is not touched, so Ctrl-C can still raise
    // SIGINT.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    rawMode_ = ::tcsetattr(in, TCSANOW, &raw) == 0;
    if (rawMode_) {
      // The copies are filled before the handlers are installed, because a signal may arrive right
      // after that.
      restoreFd = in;
      restoreTermios = savedTermios_;
      std::signal(SIGINT, RestoreAndRaise);
      std::signal(SIGTERM, RestoreAndRaise);
    }
  }
  fullScreen_ = ::isatty(options_.outputFd);
  if (options_.answers) answerer_.Activate(std::move(rules));
  if (input_ == Input::None) Unattended();
  Resize();
}

TerminalFrontEnd::~TerminalFrontEnd() {
  if (screenEntered_) WriteOut("\x1b[?25h\x1b[?1049l");
  if (rawMode_) {
    ::tcsetattr(options_.inputFd, TCSANOW, &savedTermios_);
    restoreFd = -1;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
  }
}

void TerminalFrontEnd::Resize() {
  int columns = options_.columns, rows = options_.rows;
  winsize size{};
  // Each dimension falls back by itself: columns 100 and rows 0 on an 80 x 24 terminal give 100 x
  // 24.
  if ((columns <= 0 || rows <= 0) && ::ioctl(options_.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    columns = columns > 0 ? columns : size.ws_col;
    rows = rows > 0 ? rows : size.ws_row;
  }
  if (columns <= 0) columns = 80;
  if (rows <= 0) rows = 24;
  if (columns != grid_.columns() || rows != grid_.rows()) {
    grid_ = TextGrid(columns, rows);
    // Forgetting the last text makes the next Draw repaint the whole screen.
    shown_.clear();
  }
}

void TerminalFrontEnd::Unattended() {
  if (answerer_.active()) return;
  AnswerRules rules;
  std::string ignored;
  AnswerRules::Parse(AnswerRules::kUnattended, &rules, &ignored);
  answerer_.Activate(std::move(rules));
}

void TerminalFrontEnd::ReadKeys(const DrawList& list) {
  if (input_ == Input::None) return;
  pollfd p{options_.inputFd, POLLIN, 0};
  // A zero timeout keeps the frame from blocking. A hang-up also counts as ready, and the read
  // below then reports the end.
  if (::poll(&p, 1, 0) <= 0) return;
  char keys[64];
  const ssize_t n = ::read(options_.inputFd, keys, sizeof keys);
  if (n <= 0) {
    // The input has ended: from now on nobody answers but the rules.
    input_ = Input::None;
    Unattended();
    return;
  }
  for (ssize_t i = 0; i < n; ++i) {
    if (keys[i] >= '1' && keys[i] <= '9') {
      // One press a frame: the dialog it answers goes at the end of the frame.
      if (list.Press(keys[i] - '0')) break;
    }
  }
}

const TextGrid& TerminalFrontEnd::RenderOnly() {
  grid_.Render(BuildDrawList(player_.scene()), Screen::width(), Screen::height());
  return grid_;
}

void TerminalFrontEnd::WriteOut(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(options_.outputFd, text.data() + done, text.size() - done);
    if (n <= 0) return;  // a closed output only loses the picture
    done += static_cast<std::size_t>(n);
  }
}

void TerminalFrontEnd::Draw() {
  if (fullScreen_) {
    std::string frame = grid_.Text();
    if (frame == shown_) return;
    shown_ = frame;
    // The cursor goes home and each row is overwritten and erased to its end, so the screen needs
    // no clearing between frames.
    std::string out = screenEntered_ ? "\x1b[H" : "\x1b[?1049h\x1b[?25l\x1b[H";
    screenEntered_ = true;
    for (int r = 0; r < grid_.rows(); ++r) {
      out += grid_.Row(r) + "\x1b[K";
      // A line break after the last row would scroll the picture up.
      if (r + 1 < grid_.rows()) out += "\r\n";
    }
    WriteOut(out);
    return;
  }
  std::vector<std::string> rows;
  std::string out;
  for (int r = 0; r < grid_.rows(); ++r) {
    std::string row = grid_.Row(r);
    if (row.empty() || IsBarRow(row)) continue;
    // Compared with the previous frame only: a row that merely moves is not printed again, one
    // that vanishes and returns is.
    if (std::find(shownRows_.begin(), shownRows_.end(), row) == shownRows_.end()) out += row + "\n";
    rows.push_back(std::move(row));
  }
  shownRows_ = std::move(rows);
  if (!out.empty()) WriteOut(out);
}

void TerminalFrontEnd::Step() {
  Resize();
  const DrawList list = BuildDrawList(player_.scene());
  // Keys come before the rules, since this read may find the input ended and the rules must learn
  // that in the same frame.
  ReadKeys(list);
  answerer_.Step(list, input_ != Input::None);
  grid_.Render(list, Screen::width(), Screen::height());
  Draw();
}

}  // namespace platform
