#pragma once
// The inclusion-query page of the main window ("收录查询"): the domain list with its live count,
// start/stop and pause buttons, the result list (one row per domain), the run's state ("n/m"
// domains done while it runs, "查询完毕" and its failures at the end), and the export.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

namespace store {
class StoreService;
}

class LineBox;
class ReportList;
class WorkerTask;

class InclusionPage : public QWidget {
  Q_OBJECT
 public:
  // `store_service`: where its runs are recorded (the program's).
  explicit InclusionPage(store::StoreService& store_service, QWidget* parent = nullptr);

  // 按钮收录开始查询: clears the result list and starts a run, or stops the current run.
  void toggle_inclusion_query();
  // 按钮导出数据: writes every row to the export file in the program folder.
  void export_inclusion_results();
  // Double-click on the result list: the selected row's "site:" search in the web browser.
  void open_site_search();

  // The current run's task (tests watch it).
  WorkerTask* task() const { return task_; }

 private:
  LineBox* domains_;
  ReportList* results_;
  QLabel* state_;
  QLineEdit* file_name_;
  QPushButton* start_;
  QPushButton* pause_;
  WorkerTask* task_;
  store::StoreService& store_service_;
};

}  // namespace tessaly
