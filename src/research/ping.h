#pragma once
// Baidu ping: submits a list of site addresses to Baidu's ping page one after another by driving
// that page in an embedded browser (load it, wait for its form, type the address into its first
// text field, press its first button, wait for the confirmation). A pass can be paused and
// continued, or stopped, between addresses; an address whose form has not been filled yet is
// left at once (nothing of it was sent) and comes first when the pass continues.
//
// The pass runs on the window thread (no worker can drive a browser) and never waits there:
// each of its steps ends by asking the browser for something, and the browser's answer starts
// the next one. The pause and stop buttons set the flags below between two steps.
#include <functional>
#include <string>

#include "core/http/http.h"
#include "core/text/text.h"

namespace tessaly {

// The page the browser shows and drives.
Utf8 ping_page_url();

// The run state the buttons change: start clears both flags and goes back to the first
// address; continue clears the pause flag only.
struct PingRunState {
  bool stop = false;
  bool pause = false;
  int resume_position = 1;  // 1-based: where a continued pass begins
};

// Why the last page the browser loaded is no page: `why` (GBK) is empty for a page that came
// (whatever it holds); `refused` tells a service that kept refusing (HTTP 429).
struct PingLoadProblem {
  Text why;
  bool refused = false;
};

// What the pass asks of the browser (the window side drives a real one). An operation that takes
// `done` answers through it exactly once, later, from the window's event loop (never from
// inside the call); a pass that has been dropped is not answered.
class PingBrowser {
 public:
  virtual ~PingBrowser() = default;
  // Loads `url`; `done` once the load has been asked for. From then on the document shown before
  // no longer counts for a wait.
  virtual void navigate(const Utf8& url, std::function<void()> done) = 0;
  // What went wrong with the page the last navigate() asked for; nothing when it came.
  virtual PingLoadProblem load_problem() { return {}; }
  // done(true) as soon as the loaded document's text contains `text` (GBK); done(false) after
  // the wait's limit, at once when the browser has gone, or when end_wait() ends it.
  virtual void wait_for_page_text(const Text& text, std::function<void(bool shown)> done) = 0;
  // Ends the wait under way, if any, as not shown.
  virtual void end_wait() = 0;
  virtual void fill_text_input(const Text& identifier, const Text& value, std::function<void()> done) = 0;
  virtual void click_button_input(const Text& identifier, std::function<void()> done) = 0;
  // The address's end: its outcome (Result when confirmed, Failed when the form or the
  // confirmation never showed, RateLimited when the service refused the form page) and the
  // status line that says so (ending in CR LF).
  virtual void address_done(const Text& address, ItemOutcome outcome, const Text& status_line) = 0;
};

enum class PingPassEnd { Finished, Paused, Stopped };

// One pass over the address list, from the resume position, moved on by the browser's answers:
// before each address it checks pause (storing the position, where a continued pass begins) and
// then stop. Per address: load the ping page, wait for its form, fill in "http://" + address,
// press the button, wait for the confirmation, and report how it went. Pause and stop cut the
// wait for the form short (the address is left unsent and stays the current one); once the
// address is submitted its confirmation is waited for. `ended` is called once, as the pass's last
// step; dropping the pass before that ends it where it stands.
class PingPass {
 public:
  using Ended = std::function<void(PingPassEnd)>;
  PingPass(PingRunState& state, TextList addresses, PingBrowser& browser, Ended ended);

  void start();
  // The pause or stop flag has just been set.
  void flags_changed();

 private:
  void next_address();
  void form_awaited(bool shown);
  void confirmation_awaited(bool shown);
  void address_finished();
  bool leaving() const { return state_.stop || state_.pause; }
  const Text& address() const { return addresses_[static_cast<size_t>(position_ - 1)]; }

  PingRunState& state_;
  TextList addresses_;
  PingBrowser& browser_;
  Ended ended_;
  int position_ = 1;  // 1-based: the current address
  bool awaiting_form_ = false;
};

// Scripts run in the driven page (GBK text; the identifier is "1" in every call the pass makes).
// The first input of type text, password or file whose name, id or title equals the identifier,
// or else the one at that 1-based position, receives the value; true when one did.
Text fill_text_input_script(const Text& identifier, const Text& value);
// The same search among inputs of type button, submit or reset, and when none matches among the
// button elements; the one found is clicked; true when one was.
Text click_button_input_script(const Text& identifier);

}  // namespace tessaly
