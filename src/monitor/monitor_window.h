#pragma once
// "站群监控": what changed across the site cluster, from the results the network tools recorded.
// One row per domain (newest inclusion counts, back links, reachability and title, IP, expiry,
// the change of the total since the previous run, the domain's alerts; rows with alerts stand
// out; the columns read first, 域名 报警 到期 最后检查, come first), filtered by text and by
// alert, exported as CSV (UTF-8 with a header) or as the program's GBK text; the selected
// domain's history as charts on a time axis of whole days (inclusion total / 24 hours / week,
// and reachability; "暂无数据" without any) with the changes of its site title and whois record
// as a timeline beside them; every alert in a list below; the alert rules, kept in the store,
// edited beside the charts. The header names the program folder and the store, and how old the
// newest result is (a warning when it is stale: the schedule may have stopped); the window
// looks every few seconds whether another process recorded, and refreshes when one did. Store
// errors are said in Chinese with the next step. Every read and write of the store runs on a
// worker.
//
// Beside them: per alert "确认" and per domain "静默" for some days under the alert list; the
// outbox ("发送记录": pending, delivered, given up with the reason); the schedule ("定时检查":
// schedule.conf's checks with their last and next run, and the file to edit and save, refused
// with the bad line's number); the alert channels ("通知通道": added and edited in a small
// form, sent a test message on a worker; keys and passwords never shown).
#include <functional>
#include <memory>
#include <vector>

#include "core/store/store.h"
#include "gui/tool_window.h"

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace tessaly {

namespace store {
class StoreService;
}

class ReportList;
class WorkerTask;

class MonitorWindow : public ToolWindow {
  Q_OBJECT
 public:
  static constexpr int kWindow = 35;
  // How often the window looks whether another process recorded (one cheap query).
  static constexpr int kPollMs = 3000;

  // `store_service`: the program's results store, which it shows.
  explicit MonitorWindow(store::StoreService& store_service, QWidget* parent = nullptr);
  ~MonitorWindow() override;

  // 按钮刷新: reads the rows, the alerts and the rules again (the window does it on opening).
  void refresh();
  // Shows the rows (and alerts) that pass the filter box and the alert filter.
  void apply_filter();
  // The charts of the domain in the list's row (a row of the shown list).
  void show_history(int row);
  // 按钮保存规则: the rules as the boxes show them go to the store; the alerts follow them.
  void save_rules();
  // 按钮导出CSV / 按钮导出文本: the shown rows to a file the user picks.
  void export_csv();
  void export_text();
  // 按钮确认报警: the selected alert is acknowledged (as the machine's user); 按钮静默域名: the
  // selected alert's domain (or the selected domain) is silenced for 编辑框静默天数 days.
  void acknowledge_alert();
  void silence_domain();
  // 按钮保存定时检查: the edited schedule is checked and saved (nothing is saved with a bad line).
  void save_schedule_text();
  // 按钮保存通道: the form's channel replaces the one of its name (or is added); a key or
  // password left empty keeps the one the file has. 按钮删除通道 removes the selected channel.
  void save_channel();
  void remove_channel();
  // 按钮测试通道: a test message to the selected channel, on a worker.
  void test_channel();

  struct Overview;  // what a refresh brings
  struct History;   // what a domain's charts show

 Q_SIGNALS:
  // A refresh has shown its rows (or its error); a domain's charts are drawn.
  void refreshed();
  void history_shown();
  // An acknowledgement, silence, schedule or channel change has been stored (or refused).
  void changed();
  // A channel's test message came back (delivered or not).
  void channel_tested();

 private:
  void show_overview(std::shared_ptr<const Overview> overview);
  void show_history_charts(const History& history);
  // A chart's "暂无数据" in place of its empty axes, or its axes back.
  void show_chart_empty(QChartView* view, bool empty);
  // Looks whether the store has a newer result than the one shown (refreshes then).
  void poll();
  // The age of the newest result, as of now.
  void show_freshness();
  // Fills both lists from the overview, as the filter says; a new overview also redraws the
  // charts of the domain that stays selected.
  void fill_lists(bool new_overview);
  void export_shown(bool csv);
  void set_status(const QString& text, bool problem);
  std::vector<store::AlertRule> rules_in_boxes() const;
  // The overview's alert of the alert list's selected row (-1 when none is selected).
  int selected_alert() const;
  // A change of the store on the worker, then a refresh; `done` says what was done.
  void change_store(const QString& doing, std::function<std::string(store::Store&, QString& done)> change);
  // Fills the channel list (and the form of its selected row).
  void show_channels();
  void fill_channel_form(int row);

  QLineEdit* filter_;
  QComboBox* alert_filter_;
  QLabel* status_;
  QLabel* freshness_;
  QLabel* place_;
  QLabel* history_title_;
  ReportList* domains_;
  ReportList* alerts_;
  ReportList* timeline_;
  QChartView* inclusion_chart_;
  QChartView* access_chart_;
  struct RuleBoxes {
    store::AlertKind kind;
    QCheckBox* enabled;
    QSpinBox* value;  // null for rules without a value
  };
  std::vector<RuleBoxes> rule_boxes_;
  WorkerTask* load_task_;
  WorkerTask* history_task_;
  WorkerTask* save_task_;
  WorkerTask* poll_task_;
  QTimer* poll_timer_;
  std::shared_ptr<const Overview> overview_;
  std::vector<int> shown_;         // the overview's row of each row of the list
  std::vector<int> shown_alerts_;  // the overview's alert of each row of the alert list
  QPushButton* acknowledge_;
  QPushButton* silence_;
  QSpinBox* silence_days_;
  ReportList* outbox_;
  ReportList* schedule_;
  QPlainTextEdit* schedule_text_;
  QLabel* schedule_status_;
  ReportList* channels_;
  QLineEdit* channel_name_;
  QComboBox* channel_type_;
  QLineEdit* channel_url_;
  QLineEdit* channel_secret_;
  QLineEdit* channel_user_;
  QLineEdit* channel_from_;
  QLineEdit* channel_to_;
  QLabel* channel_status_;
  QString done_note_;          // what a change did, said with the next refresh's counts
  QString channel_to_select_;  // the channel just saved, selected when the list comes back
  WorkerTask* change_task_;
  WorkerTask* test_task_;
  bool closing_ = false;
  store::StoreService& store_service_;
};

}  // namespace tessaly
