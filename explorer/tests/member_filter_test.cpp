// The member list's filter: a name part or pattern and a class narrow the
// list as the user types and chooses, the status bar counts what is shown,
// and Extract and Export take the shown members for "all".

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <set>

#include "explorer/member_filter_bar.h"
#include "explorer/member_pane.h"
#include "explorer/tests/demo_window.h"

namespace zen::explorer {
namespace {

namespace fs = std::filesystem;

class MemberFilter_ : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    openFolder("zn");
    ASSERT_TRUE(doubleClick("world.pak"));
    ASSERT_TRUE(window->oListView()->isVisible());
  }
  // Types `text` into the filter box, as a user does, after Ctrl+F.
  void typeFilter(const QString& text) {
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* box = window->memberFilterBar()->nameBox();
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
  }
  // Chooses the class by its name in the choice ("Any class", "Meshes", ...).
  void chooseClass(const QString& name) {
    QComboBox* choice = window->memberFilterBar()->classChoice();
    choice->setCurrentIndex(choice->findText(name));
  }
  // The shown members once the classes are known.
  std::set<std::string> shown() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->memberCountPanel()->text().startsWith("Finding"); }));
    const std::vector<std::string> names = shownMembers();
    return {names.begin(), names.end()};
  }
  QString count() { return window->memberCountPanel()->text(); }
};

TEST_F(MemberFilter_, NarrowsTheListByNameAndClass) {
  struct Case {
    QString pattern, className;
    std::set<std::string> members;
  };
  const std::vector<Case> cases = {
      {"", "Any class", {"valley.btm", "terrain.plt", "knot.msh", "knot.amh", "tune.sfx", "readme.txt", "intro.seq"}},
      {"KNOT", "Any class", {"knot.msh", "knot.amh"}},
      {"*.btm", "Any class", {"valley.btm"}},
      {"*.bt", "Any class", {}},  // a pattern takes the whole name
      {"?n*", "Any class", {"knot.msh", "knot.amh", "intro.seq"}},
      {"", "Meshes", {"knot.msh", "knot.amh"}},  // classes come from the members' bytes
      {"", "Sounds", {"tune.sfx"}},
      {"", "Pictures", {"valley.btm"}},
      {"", "Palettes", {"terrain.plt"}},
      {"", "Other", {"readme.txt", "intro.seq"}},
      {"e", "Other", {"readme.txt", "intro.seq"}},
      {"*.amh", "Meshes", {"knot.amh"}},
      {"valley", "Meshes", {}},
  };
  for (const Case& c : cases) {
    typeFilter(c.pattern);
    chooseClass(c.className);
    EXPECT_EQ(shown(), c.members) << c.pattern.toStdString() << " " << c.className.toStdString();
    const QString expected = c.pattern.isEmpty() && c.className == "Any class"
                                 ? QString("7 members")
                                 : QString("%1 of 7 members shown").arg(c.members.size());
    EXPECT_EQ(count(), expected) << c.pattern.toStdString() << " " << c.className.toStdString();
  }
}

TEST_F(MemberFilter_, EscapeClearsAndTheCurrentMemberStaysWhileShown) {
  QtMemberList* list = window->oListView();
  int knot = -1;
  for (int i = 0; i < list->count(); ++i)
    if (list->row(i).text == "knot.amh") knot = i;
  list->setCurrentRow(knot);
  typeFilter("knot");
  EXPECT_EQ(list->currentRow(), knot);
  typeFilter("valley");
  EXPECT_EQ(list->currentRow(), -1) << "a hidden member is no longer current";
  QTest::keyClick(window->memberFilterBar()->nameBox(), Qt::Key_Escape);
  EXPECT_TRUE(window->memberFilterBar()->nameBox()->text().isEmpty());
  EXPECT_EQ(shown().size(), 7u);
  EXPECT_EQ(count(), "7 members");
  // A character no member name can hold lets nothing through.
  window->memberFilterBar()->nameBox()->setText(QString::fromUtf8("\u20AC"));
  EXPECT_TRUE(shown().empty());
}

TEST_F(MemberFilter_, ExtractAndExportTakeTheShownMembersWhenNoneIsChosen) {
  const fs::path chosen = dir.path() / "chosen";
  fs::create_directories(chosen);
  window->setFolderChooser([&] { return qpath(chosen); });
  typeFilter("knot");
  chooseClass("Meshes");
  ASSERT_EQ(shown().size(), 2u);
  window->oListView()->clearSelection();
  window->extractMembersAction()->trigger();
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(chosen)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"knot.msh", "knot.amh"}));
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text,
            "The filter (\"knot\", meshes) shows 2 of the 7 members: only those were taken.\n2 extracted, 0 failed");

  fs::remove_all(chosen);
  fs::create_directories(chosen);
  typeFilter("*.plt");
  chooseClass("Any class");
  window->exportAction()->trigger();
  names.clear();
  for (const auto& e : fs::recursive_directory_iterator(chosen))
    if (e.is_regular_file()) names.insert(fs::relative(e.path(), chosen).string());
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_NE(name.find("terrain"), std::string::npos) << name;
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_TRUE(messages.messages[1].text.starts_with("The filter (\"*.plt\") shows 1 of the 7 members")) << messages.messages[1].text;
}

}  // namespace
}  // namespace zen::explorer
