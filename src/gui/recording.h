#pragma once
// Window runs recorded into the results store, beside what the windows show. Every window
// records into the program's store service (CoreServices::store(): the store database.conf
// names, else the default file, opened on first use). A run's body makes a WindowRecording on its
// worker and hands run() to the tool's recording sink (monitor/recording.h); when the body ends,
// the run is ended as the job ended (done, stopped or failed), and when the store could not keep
// it one message box says why, in Chinese (gui/store_messages.h). The tool's own results are
// never touched by any of this.
#include "core/store/store_service.h"

namespace tessaly {

class Bridge;

class WindowRecording {
 public:
  // `store`: the program's (the window services'), handed to the window by its registry.
  WindowRecording(Bridge& bridge, store::StoreService& store, store::Tool tool);
  ~WindowRecording();
  WindowRecording(const WindowRecording&) = delete;
  WindowRecording& operator=(const WindowRecording&) = delete;

  store::RunRecording& run() { return run_; }

 private:
  Bridge& bridge_;
  store::StoreService& store_;
  store::RunRecording run_;
};

}  // namespace tessaly
