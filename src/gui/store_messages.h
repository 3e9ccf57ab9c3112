#pragma once
// The results store's errors as the Chinese windows show them. The store says what went wrong
// in English (the command line prints that); a window says it in Chinese, names the file or the
// server, and says what to do next. The English text goes along as a detail (a tooltip) for
// whoever is asked for help.
#include <QString>

#include "core/text/text.h"

namespace tessaly {

// The store as the windows name it: "数据库文件“/x/results.db”", "PostgreSQL数据库“postgresql://u@h/db”".
QString store_name_text(const Utf8& location);

// `error`: a store call's error; `location`: StoreService::location() ("SQLite file /x/results.db",
// "PostgreSQL postgresql://user@host/db").
QString store_error_text(const Utf8& error, const Utf8& location);

// A run's recording that failed (RunRecording::end()'s error: "the run and its 2 results were
// not recorded: ..."): what was not recorded, why and what to do, in Chinese.
QString recording_error_text(const Utf8& error, const Utf8& location);

}  // namespace tessaly
