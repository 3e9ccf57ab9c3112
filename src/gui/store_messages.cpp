/*
 * Turns a results store's English error and location into the Chinese messages the windows show.
 * store_name_text names the store from its location. kind_text picks the first error kind whose
 * words appear in the error and fills in that name and a hint on trying again. The two public
 * functions differ only in that hint, and recording_error_text first splits off the recorder's
 * opening clause about what was lost.
 */
#include "gui/store_messages.h"

#include <QRegularExpression>

namespace tessaly {
namespace {}  // namespace

QString store_name_text(const Utf8& location) {
  const QString where = QString::fromUtf8(location);
  // Prefixes are tried in order; the first one the location starts with gives the name, and the
  // rest of the location is quoted after it. For "SQLite file /x/results.db" only "/x/results.db"
  // is quoted. The unknown-store prefix maps to an empty name, so only the quoted rest remains.
  for (const auto& [prefix, name] :
       {std::pair{QStringLiteral("SQLite file "), QStringLiteral("数据库文件")},
        std::pair{QStringLiteral("PostgreSQL "), QStringLiteral("PostgreSQL数据库")},
        std::pair{QStringLiteral("unknown kind of store "), QString()}})
    if (where.startsWith(prefix)) return name + QStringLiteral("“%1”").arg(where.mid(prefix.size()));
  return QStringLiteral("站群监控的数据库“%1”").arg(where);
}

namespace {

// One kind of store error: the words of the store's English message that tell it, and the
// Chinese message (%1 the store, %2 what to do to try again).
struct ErrorKind {
  QStringList words;  // any of them
  const char* text;
};

QString kind_text(const Utf8& error, const Utf8& location, const QString& again) {
  static const ErrorKind kinds[] = {
      {{QStringLiteral("not a results store")},
       "%1不是站群监控的数据库（不是SQLite数据库文件）。请在程序文件夹的database.conf里写上正确的数据库，"
       "或者把这个文件移到别处（程序会在原处新建一个空的数据库），%2。"},
      {{QStringLiteral("is damaged"), QStringLiteral("malformed")},
       "%1已损坏。请用备份替换这个文件；没有备份时把它改名移走（程序会新建一个空的数据库），%2。"},
      {{QStringLiteral("locked by another")}, "%1正被另一个程序写入，等待超时。请等它写完，%2。"},
      {{QStringLiteral("is full")}, "存放%1的磁盘已满。请腾出磁盘空间，%2。"},
      {{QStringLiteral("read-only")}, "%1是只读的。请给这个文件和它所在的文件夹写权限，%2。"},
      {{QStringLiteral("newer version")},
       "%1是更新版本的本程序写的，这个版本读不了。请把本程序升级到最新版本，%2。"},
      {{QStringLiteral("unknown kind of store")},
       "database.conf里的数据库地址%1无法识别。请写成 "
       "postgresql://用户@服务器/数据库，或者一个SQLite文件的路径，"
       "%2。"},
      {{QStringLiteral("cannot connect to the PostgreSQL"), QStringLiteral("cannot reach the PostgreSQL"),
        QStringLiteral("lost the connection")},
       "连不上%1。请确认数据库服务器已经启动、database.conf里的地址和端口正确、网络通畅，%2。"},
      {{QStringLiteral("cannot open")},
       "打不开%1。请确认它所在的文件夹存在并且可以读写、它本身不是文件夹，%2。"},
      {{QStringLiteral("cannot read or write")}, "读写%1时出错。请检查磁盘，%2。"},
  };
  const QString english = QString::fromUtf8(error);
  const QString store = store_name_text(location);
  // Kinds are tried in table order, and the first kind with any of its words in the text wins. An
  // error containing both "malformed" and "read-only" gets the damaged message. The matching is
  // case-sensitive.
  for (const ErrorKind& kind : kinds)
    for (const QString& word : kind.words)
      if (english.contains(word)) return QString::fromUtf8(kind.text).arg(store, again);
  return QStringLiteral("%1出错了。请检查数据库，%2。").arg(store, again);
}

}  // namespace

QString store_error_text(const Utf8& error, const Utf8& location) {
  return kind_text(error, location, QStringLiteral("再点“刷新”"));
}

QString recording_error_text(const Utf8& error, const Utf8& location) {
  // What was not recorded, from the recorder's words, and the rest: why.
  static const QRegularExpression what(QStringLiteral(
      "^(the run was not recorded|the run and its (\\d+) results were not recorded|(\\d+) results were not "
      "recorded|the end of the run was not recorded): "));
  const QRegularExpressionMatch found = what.match(QString::fromUtf8(error));
  QString lost;
  Utf8 why = error;
  // Without a match nothing is listed as lost, and the whole error is classified.
  if (found.hasMatch()) {
    const QString how = found.captured(1);
    // Group 2 is set only by the run-and-results clause, and group 3 only by the results-only
    // clause; the other two clauses are told apart by how they start. For "the run and its 2
    // results were not recorded: …", group 2 is "2".
    lost = !found.captured(2).isEmpty()
               ? QStringLiteral("这次运行和它的%1个结果都没有保存。").arg(found.captured(2))
           : !found.captured(3).isEmpty() ? QStringLiteral("有%1个结果没有保存。").arg(found.captured(3))
           : how.startsWith(QStringLiteral("the end")) ? QStringLiteral("这次运行的结束时间没有保存。")
                                                       : QStringLiteral("这次运行没有保存。");
    // The length counts UTF-16 units; the recorder's own words it covers are ASCII.
    why = error.substr(static_cast<size_t>(found.capturedLength(0)));
  }
  return QStringLiteral("本次结果没有全部保存到站群监控的数据库（工具的结果不受影响）。") + lost +
         kind_text(why, location, QStringLiteral("再运行一次"));
}

}  // namespace tessaly
