/*
 * Drives the vocabulary page of the main window as a user does and checks the word lists it
 * writes. A run joins items of the ticked lists, provinces or cities first, then middle words,
 * endings or both, into lines appended to the output box. Whole-list mode writes every combination
 * in a fixed block order; random mode draws a set count per kind. Page opens the page through its
 * toolbox button and holds its controls, and run() clicks start and waits for another closing
 * message. After a finished run the button keeps its stop caption, so tests click it once before
 * the next start.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>

#include <memory>

#include "content/vocabulary_page.h"
#include "gui/support/gui_test.h"
#include "gui/worker_task.h"
#include "shell/main_window.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Builds every concatenation that takes one item from each list in order, extending a set of
// prefixes list by list from one empty string. For example, joined({{"a","b"},{"x"}}) is
// {"ax","bx"}, and any empty list makes the result empty.
QSet<QString> joined(const QList<QStringList>& lists) {
  QSet<QString> all{QString()};
  for (const QStringList& list : lists) {
    QSet<QString> next;
    for (const QString& prefix : all)
      for (const QString& item : list) next.insert(prefix + item);
    all = next;
  }
  return all;
}

// The main window on the vocabulary page, reached through its toolbox button.
struct Page {
  MainWindow window;
  // Records messages and clipboard writes; each Page starts its counts from zero.
  HookRecorder hooks;
  LineBox* provinces;
  LineBox* cities;
  LineBox* middles;
  LineBox* endings;
  LineBox* output;
  QPushButton* start;
  QProgressBar* progress;

  Page() {
    window.show();
    click(control<QPushButton>(&window, "按钮5"));
    provinces = control<LineBox>(&window, "编辑框34省");
    cities = control<LineBox>(&window, "编辑框2393城市");
    middles = control<LineBox>(&window, "编辑框中间词汇");
    endings = control<LineBox>(&window, "编辑框结尾词汇");
    output = control<LineBox>(&window, "编辑框生成词汇");
    start = control<QPushButton>(&window, "按钮开始生成");
    progress = control<QProgressBar>(&window, "进度条1");
  }
  template <class T>
  T* get(const char* name) {
    return control<T>(&window, name);
  }
  // Clicks only when the state differs, so ticking twice leaves the box ticked.
  void tick(const char* name, bool on) {
    auto* box = get<QAbstractButton>(name);
    if (box->isChecked() != on) click(box);
  }
  // Counts closing messages so far. The tests show that a stopped or refused run does not add one.
  int finished() const { return static_cast<int>(hooks.message_texts().count(QStringLiteral("生成完毕"))); }
  // Clicks start and waits for the run's closing message.
  QStringList run() {
    int before = finished();
    click(start);
    // QVERIFY cannot be used in a function that returns a list, so a timeout aborts the whole test
    // process through qFatal.
    if (!wait_until([&] { return finished() > before; }, 30000)) qFatal("the run did not finish");
    // Returns the whole output box, not only the lines this run added.
    return lines_of(output);
  }
};

}  // namespace

class VocabularyTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void defaults_write_782_lines_and_a_second_run_appends() {
    Page p;
    // The toolbox click leads to tab 3 of this tab widget.
    QCOMPARE(control<QTabWidget>(&p.window, "高级选择夹1")->currentIndex(), 3);
    QStringList provinces = lines_of(p.provinces);
    QCOMPARE(provinces.size(), 34);
    QCOMPARE(provinces.first(), QStringLiteral("北京"));
    QCOMPARE(provinces[26], QStringLiteral("台湾"));
    QCOMPARE(provinces.last(), QStringLiteral("澳门"));
    QStringList cities = lines_of(p.cities);
    QCOMPARE(cities.size(), 2393);
    QCOMPARE(cities.mid(0, 6),
             (QStringList{QStringLiteral("北京市"), QStringLiteral("东城区"), QStringLiteral("西城区"),
                          QStringLiteral("崇文区"), QStringLiteral("宣武区"), QStringLiteral("朝阳区")}));
    QCOMPARE(cities.mid(2389), (QStringList{QStringLiteral("花莲县"), QStringLiteral("花莲市"),
                                            QStringLiteral("澎湖县"), QStringLiteral("马公市")}));
    // 2,393 distinct, non-empty city names.
    QCOMPARE(QSet<QString>(cities.begin(), cities.end()).size(), 2393);
    QVERIFY(!cities.contains(QString()));
    QCOMPARE(p.middles->toPlainText(), QStringLiteral("代建\n代开\n办理\n买\n出售"));
    QCOMPARE(p.endings->toPlainText(), QStringLiteral("站群\n网站\n软件"));
    QVERIFY(p.output->toPlainText().isEmpty());
    const std::pair<const char*, bool> checks[] = {{"选择框34个省", true},
                                                   {"选择框2393个城市", false},
                                                   {"选择框中间词汇", true},
                                                   {"选择框结尾词汇", true}};
    for (const auto& [name, on] : checks) QCOMPARE(p.get<QCheckBox>(name)->isChecked(), on);
    QCOMPARE(p.get<QCheckBox>("选择框2393个城市")->text(), QStringLiteral("选中2393个城市"));
    QVERIFY(!p.get<QRadioButton>("单选框随机生成模式")->isChecked());
    QVERIFY(p.get<QRadioButton>("单选框全部生成模式")->isChecked());
    QCOMPARE(p.get<QLineEdit>("编辑框生成个数")->text(), QStringLiteral("1000"));
    QCOMPARE(p.progress->value(), 0);
    QCOMPARE(p.start->text(), QStringLiteral("开始生成"));

    QStringList out = p.run();
    // With cities unticked, 782 = 34×5×3 province+middle+ending (indices 0–509) + 34×5
    // province+middle (510–679) + 34×3 province+ending (680–781).
    QCOMPARE(out.size(), 782);
    QCOMPARE(out.mid(0, 4), (QStringList{QStringLiteral("北京代建站群"), QStringLiteral("北京代建网站"),
                                         QStringLiteral("北京代建软件"), QStringLiteral("北京代开站群")}));
    QCOMPARE(out[509], QStringLiteral("澳门出售软件"));
    QCOMPARE(out[510], QStringLiteral("北京代建"));
    QCOMPARE(out[511], QStringLiteral("北京代开"));
    QCOMPARE(out[679], QStringLiteral("澳门出售"));
    QCOMPARE(out[680], QStringLiteral("北京站群"));
    QCOMPARE(out[781], QStringLiteral("澳门软件"));
    QCOMPARE(p.hooks.messages.back().caption, QStringLiteral("信息："));  // the default caption
    // The bar counts the outer list, the 34 provinces.
    QCOMPARE(p.progress->value(), 34);

    // The finished job leaves the stop caption; one click only restores the start caption.
    QCOMPARE(p.start->text(), QStringLiteral("停止生成"));
    click(p.start);
    QCOMPARE(p.start->text(), QStringLiteral("开始生成"));
    // This click after a finished run starts nothing. The task stays inactive, the output keeps
    // 782 lines and the closing message count stays at 1.
    QVERIFY(!control<VocabularyPage>(&p.window, "VocabularyPage")->task()->active());
    QCOMPARE(lines_of(p.output).size(), 782);
    QCOMPARE(p.finished(), 1);

    QStringList twice = p.run();
    QCOMPARE(twice.size(), 1564);
    // Runs append: 1,564 = 2 × 782, and the second half equals the first run.
    QCOMPARE(twice.mid(782), out);
  }

  void random_mode_writes_count_lines_per_kind() {
    Page p;
    click(p.get<QRadioButton>("单选框随机生成模式"));
    QVERIFY(!p.get<QRadioButton>("单选框全部生成模式")->isChecked());
    QStringList out = p.run();
    // Random mode writes the count of 1,000 lines for each of the three kinds the ticked lists
    // allow, in the block order province+middle+ending, province+middle, province+ending. i / 1000
    // picks the block's shape.
    QCOMPARE(out.size(), 3000);
    QStringList prov = lines_of(p.provinces), mid = lines_of(p.middles), end = lines_of(p.endings);
    const QSet<QString> shapes[] = {joined({prov, mid, end}), joined({prov, mid}), joined({prov, end})};
    for (int i = 0; i < out.size(); ++i)
      QVERIFY2(shapes[i / 1000].contains(out[i]), qPrintable(QStringLiteral("%1: %2").arg(i).arg(out[i])));
    // More than 100 distinct lines among the first 1,000 shows the lines are drawn, not one line
    // repeated.
    QVERIFY(QSet<QString>(out.begin(), out.begin() + 1000).size() > 100);  // drawn, not repeated
    // In random mode the bar runs up to the count, not up to the province count.
    QCOMPARE(p.progress->maximum(), 1000);
    QCOMPARE(p.progress->value(), 1000);

    // Only cities and middle words with count 5: five city+middle lines.
    click(p.get<QPushButton>("按钮词汇清空"));
    p.tick("选择框34个省", false);
    p.tick("选择框结尾词汇", false);
    p.tick("选择框2393个城市", true);
    QLineEdit* count = p.get<QLineEdit>("编辑框生成个数");
    count->clear();
    type_text(count, QStringLiteral("5"));
    click(p.start);  // back to the start caption after the finished run
    out = p.run();
    QCOMPARE(out.size(), 5);
    const QSet<QString> city_mid = joined({lines_of(p.cities), mid});
    for (const QString& line : out) QVERIFY2(city_mid.contains(line), qPrintable(line));

    // A count that is no number is refused before the run (random_count_must_be_a_number).
    click(p.start);
    count->clear();
    type_text(count, QStringLiteral("abc"));
    click(p.start);
    QCOMPARE(p.hooks.message_texts().back(),
             QStringLiteral("生成个数要填一个不小于1的整数，请改好后再开始。"));
    QCOMPARE(lines_of(p.output).size(), 5);

    // A ticked list that is empty: the blocks drawing from it are left out.
    click(p.start);
    count->clear();
    type_text(count, QStringLiteral("3"));
    p.tick("选择框结尾词汇", true);
    p.middles->clear();
    out = p.run();
    QCOMPARE(out.size(), 5 + 3);  // only R6, city + ending
    const QSet<QString> city_end = joined({lines_of(p.cities), lines_of(p.endings)});
    // Only the three new lines after the 5 kept from before are checked, each against the
    // city+ending shape.
    for (const QString& line : out.mid(5)) QVERIFY2(city_end.contains(line), qPrintable(line));
  }

  // A random count that is no whole number of at least 1 is refused before the run, with the
  // box in focus; the whole-list mode does not read the box.
  void random_count_must_be_a_number() {
    Page p;
    click(p.get<QRadioButton>("单选框随机生成模式"));
    // The text is set directly. Letters, zero and an empty box are each refused, leaving the start
    // caption and putting the count box in focus.
    for (const char* text : {"abc", "0", ""}) {
      p.get<QLineEdit>("编辑框生成个数")->setText(QString::fromUtf8(text));
      click(p.start);
      QCOMPARE(p.hooks.message_texts().back(),
               QStringLiteral("生成个数要填一个不小于1的整数，请改好后再开始。"));
      QCOMPARE(p.start->text(), QStringLiteral("开始生成"));
      QCOMPARE(p.window.focusWidget(), p.get<QWidget>("编辑框生成个数"));
    }
    QCOMPARE(p.finished(), 0);
    click(p.get<QRadioButton>("单选框全部生成模式"));
    // The box still holds the empty text from the last pass, yet the whole-list run goes ahead.
    QCOMPARE(p.run().size(), 782);
  }

  void selected_lists_choose_the_blocks() {
    Page p;
    p.tick("选择框结尾词汇", false);
    QStringList out = p.run();
    // With endings unticked only province+middle remains: 34 × 5 = 170.
    QCOMPARE(out.size(), 170);
    QCOMPARE(out.first(), QStringLiteral("北京代建"));
    QCOMPARE(out.last(), QStringLiteral("澳门出售"));

    click(p.start);
    // The clear empties the output, so out holds only this run's lines.
    click(p.get<QPushButton>("按钮词汇清空"));
    p.tick("选择框结尾词汇", true);
    p.tick("选择框2393个城市", true);
    out = p.run();
    // Each city block mirrors a province block: 35,895 = 2,393×5×3, 11,965 = 2,393×5 and 7,179 =
    // 2,393×3, and 510 + 35,895 + 170 + 102 + 11,965 + 7,179 = 55,821.
    QCOMPARE(out.size(), 55821);
    // F1 510, F2 35895, F3 170, F4 102, F5 11965, F6 7179: first and last line of each.
    const std::pair<int, const char*> marks[] = {
        {0, "北京代建站群"},   {509, "澳门出售软件"}, {510, "北京市代建站群"}, {36404, "马公市出售软件"},
        {36405, "北京代建"},   {36574, "澳门出售"},   {36575, "北京站群"},     {36676, "澳门软件"},
        {36677, "北京市代建"}, {48641, "马公市出售"}, {48642, "北京市站群"},   {55820, "马公市软件"},
    };
    for (const auto& [index, text] : marks) QCOMPARE(out[index], QString::fromUtf8(text));
    // With cities ticked, the bar's outer list is the 2,393 cities.
    QCOMPARE(p.progress->maximum(), 2393);
    QCOMPARE(p.progress->value(), 2393);
  }

  void blank_line_is_an_empty_item() {
    Page p;
    paste(p.middles, QStringLiteral("代建\n\n买\n"));  // a final line break adds no item
    QStringList out = p.run();
    // The three middle items, two words and the empty one, give 306 + 102 + 102 = 510. The empty
    // middle puts province+ending lines such as the fourth line inside the first block.
    QCOMPARE(out.size(), 34 * 3 * 3 + 34 * 3 + 34 * 3);
    QCOMPARE(out.mid(0, 6), (QStringList{QStringLiteral("北京代建站群"), QStringLiteral("北京代建网站"),
                                         QStringLiteral("北京代建软件"), QStringLiteral("北京站群"),
                                         QStringLiteral("北京网站"), QStringLiteral("北京软件")}));
  }

  void stop_keeps_what_was_written_and_writes_nothing_after() {
    Page p;
    click(p.get<QRadioButton>("单选框随机生成模式"));
    QLineEdit* count = p.get<QLineEdit>("编辑框生成个数");
    count->clear();
    // A count large enough that the run is still going when stopped after 1,000 rows.
    type_text(count, QStringLiteral("100000000"));
    click(p.start);
    QCOMPARE(p.start->text(), QStringLiteral("停止生成"));
    QVERIFY(wait_until([&] { return p.output->row_count() > 1000; }));
    click(p.start);
    QCOMPARE(p.start->text(), QStringLiteral("开始生成"));
    const QString kept = p.output->toPlainText();
    const int position = p.progress->value();
    QVERIFY(kept.endsWith(QChar(u'\n')));  // whole lines only
    auto* task = control<VocabularyPage>(&p.window, "VocabularyPage")->task();
    // Once the task is inactive, the output and bar are compared with what was seen at the stop.
    // This shows nothing was written between the stop click and the run's end.
    QVERIFY(wait_until([&] { return !task->active(); }));  // the run has ended: nothing follows
    QCOMPARE(p.output->toPlainText(), kept);
    QCOMPARE(p.progress->value(), position);
    // A stopped run posts no closing message.
    QCOMPARE(p.finished(), 0);

    // A new run after a stop starts at once and appends.
    count->clear();
    // No extra click is needed: a stopped run already shows the start caption.
    type_text(count, QStringLiteral("2"));
    QStringList out = p.run();
    QCOMPARE(out.size(), lines_of(p.output).size());
    // Two lines for each of the three default kinds makes 6 appended lines.
    QCOMPARE(out.size(), kept.count(QChar(u'\n')) + 6);
  }

  void copy_and_clear() {
    Page p;
    auto* copy = p.get<QPushButton>("按钮词汇复制");
    auto* clear = p.get<QPushButton>("按钮词汇清空");
    QCOMPARE(copy->text(), QStringLiteral("复制"));
    QCOMPARE(clear->text(), QStringLiteral("清空"));
    click(copy);  // an empty box is copied too
    // Copying an empty box writes one empty string to the clipboard and still reports success,
    // with the default caption and no flags.
    QCOMPARE(p.hooks.clipboard, QStringList{QString()});
    QCOMPARE(p.hooks.message_texts(), QStringList{QStringLiteral("复制成功")});
    QCOMPARE(p.hooks.messages.back().caption, QStringLiteral("信息："));
    QCOMPARE(p.hooks.messages.back().flags, MessageFlags{});

    p.tick("选择框中间词汇", false);
    QStringList out = p.run();
    // With middles unticked only province+ending remains: 34 × 3 = 102.
    QCOMPARE(out.size(), 102);
    click(copy);
    // The copied text is every line, each followed by a line break.
    QCOMPARE(p.hooks.clipboard.last(), out.join(QChar(u'\n')) + QChar(u'\n'));
    const int position = p.progress->value();
    click(clear);
    QVERIFY(p.output->toPlainText().isEmpty());
    QCOMPARE(p.progress->value(), position);  // clearing leaves the bar alone
    // Three messages: the two copies and the run's closing message. Clearing posts none.
    QCOMPARE(p.hooks.messages.size(), size_t{3});
  }
};

TESSALY_GUI_TEST_MAIN(VocabularyTest)
#include "test_vocabulary.moc"
