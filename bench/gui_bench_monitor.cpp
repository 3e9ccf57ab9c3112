// The monitoring window as a user meets it, on a seeded store (bench/monitor_vs_peers.sh seeds
// 1,000 domains x 365 daily inclusion runs with store_tools --seed and runs this):
//   - open to rows shown: from opening the window until every domain's row is in the list and
//     painted (the first opening also opens the store);
//   - a domain's chart: from the click on a row until its history is drawn and painted;
//   - the window thread's longest stall meanwhile (a 1 ms timer records the largest gap).
// The peers, in the same run: the same rows read by one textbook SQL query (a window function
// over the whole table) into a plain QTableWidget on the window thread, and one domain's totals
// read by SQL into a bare QChart line series.
//
//   QT_QPA_PLATFORM=offscreen ./bench/gui_bench_monitor STORE.db [runs]
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineSeries>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>

#include <cstdio>
#include <string>
#include <vector>

#include "gui/hooks.h"
#include "gui/report_list.h"
#include "gui/tool_window.h"
#include "gui_bench_support.h"
#include "monitor/monitor_window.h"
#include "shell/services.h"

using namespace tessaly;
using namespace tessaly::bench;

namespace {

struct Timing {
  double ms;
  double gap_ms;   // the window thread's longest stall (wall time)
  double busy_ms;  // the window thread's own processor time within that stall
};

void print(const char* name, std::vector<Timing> runs) {
  std::vector<double> ms, gaps, busy;
  for (const Timing& t : runs) {
    ms.push_back(t.ms);
    gaps.push_back(t.gap_ms);
    busy.push_back(t.busy_ms);
  }
  std::printf(
      "%-46s %7.1f ms (median of %zu, %.1f-%.1f)   window-thread stall: median %5.1f ms, worst %5.1f ms;"
      " its own work in the worst %5.1f ms\n",
      name, median(ms), runs.size(), *std::min_element(ms.begin(), ms.end()),
      *std::max_element(ms.begin(), ms.end()), median(gaps), *std::max_element(gaps.begin(), gaps.end()),
      *std::max_element(busy.begin(), busy.end()));
  std::fflush(stdout);
}

// Times act() until done() holds, then paints `shown`, with the window thread's longest gap.
template <class Act, class Done>
Timing measure(Act act, Done done, QWidget* shown) {
  GapProbe probe;
  QElapsedTimer clock;
  probe.start();
  clock.start();
  QWidget* painted = act();
  if (!QTest::qWaitFor(done, 60000)) qFatal("the window did not finish");
  (painted ? painted : shown)->repaint();
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  QTest::qWait(2);  // the probe's next tick closes the stretch that ended here
  const double gap = probe.stop_ms();
  return {ms, gap, probe.longest_cpu_ms()};
}

// The peer's reads, through the library directly.
class Peer {
 public:
  explicit Peer(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      qFatal("cannot open %s", path.c_str());
  }
  ~Peer() { sqlite3_close(db_); }
  std::vector<std::vector<QString>> rows() {
    return query(
        "SELECT item, total, day, week, links FROM (SELECT item, total, day, week, links, ROW_NUMBER() OVER"
        " (PARTITION BY item ORDER BY at DESC, id DESC) AS n FROM results WHERE tool = 'inclusion' AND"
        " outcome IN ('result', 'empty')) WHERE n = 1 ORDER BY item",
        {});
  }
  std::vector<std::vector<QString>> totals(const std::string& item) {
    return query("SELECT at, total FROM results WHERE tool = 'inclusion' AND item = ? ORDER BY at", item);
  }

 private:
  std::vector<std::vector<QString>> query(const char* sql, const std::string& param) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) qFatal("%s", sqlite3_errmsg(db_));
    if (!param.empty()) sqlite3_bind_text(stmt, 1, param.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::vector<QString>> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<QString> row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        row.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
      out.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return out;
  }
  sqlite3* db_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  Services services;  // the program's, in force as in the program
  ServicesInForce services_in_force(services);
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_bench_monitor STORE.db [runs]\n");
    return 2;
  }
  const std::string store_path = argv[1];
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
  services.hooks.message_box = [](const QString&, MessageFlags, const QString&) { return MessageAnswer::Ok; };
  services.store().configure(store_path, true);
  Peer peer(store_path);
  const int domains = static_cast<int>(peer.rows().size());
  std::printf("monitoring window over %s: %d domains\n", store_path.c_str(), domains);

  auto rows_shown = [&](MonitorWindow* w) {
    return w && w->findChild<ReportList*>(QStringLiteral("超级列表框域名"))->lv_row_count() == domains;
  };
  MonitorWindow* w = nullptr;
  std::vector<Timing> first, opens;
  for (int r = 0; r <= runs; ++r) {
    Timing t = measure(
        [&]() -> QWidget* {
          w = qobject_cast<MonitorWindow*>(open_tool_window(MonitorWindow::kWindow));
          return w;
        },
        [&] { return rows_shown(w); }, nullptr);
    (r == 0 ? first : opens).push_back(t);
    if (r < runs) {
      w->close();
      if (!QTest::qWaitFor([] { return open_window(MonitorWindow::kWindow) == nullptr; }))
        qFatal("the window did not close");
    }
  }
  print("open to rows shown, first opening (opens the store)", first);
  print("open to rows shown", opens);
  {
    std::vector<Timing> t;
    for (int r = 0; r < runs; ++r) {
      QTableWidget table;
      table.resize(1100, 600);
      table.show();
      QTest::qWait(50);
      t.push_back(measure(
          [&]() -> QWidget* {
            const auto rows = peer.rows();
            table.setColumnCount(5);
            table.setRowCount(static_cast<int>(rows.size()));
            for (int i = 0; i < static_cast<int>(rows.size()); ++i)
              for (int c = 0; c < 5; ++c)
                table.setItem(i, c,
                              new QTableWidgetItem(rows[static_cast<size_t>(i)][static_cast<size_t>(c)]));
            return &table;
          },
          [] { return true; }, nullptr));
    }
    print("  peer: one SQL query into a QTableWidget", t);
  }

  auto* list = w->findChild<ReportList*>(QStringLiteral("超级列表框域名"));
  auto* chart = w->findChild<QChartView*>(QStringLiteral("图表收录"));
  QSignalSpy drawn(w, &MonitorWindow::history_shown);
  std::vector<Timing> charts;
  std::vector<std::string> picked;
  for (int r = 0; r < 3 * runs; ++r) {
    const int row = (r * 97) % domains;
    picked.push_back(list->lv_get_cell(row, 0));
    const int before = static_cast<int>(drawn.count());
    list->scrollTo(list->report_model()->index(row, 0));
    QTest::qWait(20);
    charts.push_back(measure(
        [&]() -> QWidget* {
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                            list->visualRect(list->report_model()->index(row, 0)).center());
          return chart;
        },
        [&] { return drawn.count() > before; }, nullptr));
  }
  print("a domain's chart (click to drawn)", charts);
  {
    QChartView view;
    view.resize(500, 300);
    view.show();
    auto* series = new QLineSeries;
    view.chart()->addSeries(series);
    auto* x = new QDateTimeAxis;
    auto* y = new QValueAxis;
    view.chart()->addAxis(x, Qt::AlignBottom);
    view.chart()->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    std::vector<Timing> t;
    for (const std::string& item : picked) {
      t.push_back(measure(
          [&]() -> QWidget* {
            QList<QPointF> points;
            double top = 1;
            for (const auto& row : peer.totals(item)) {
              points.append({row[0].toDouble() * 1000, row[1].toDouble()});
              top = std::max(top, row[1].toDouble());
            }
            series->replace(points);
            x->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points.front().x())),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points.back().x())));
            y->setRange(0, top);
            return &view;
          },
          [] { return true; }, nullptr));
    }
    print("  peer: one SQL query into a bare line chart", t);
  }
  w->close();
  return 0;
}
