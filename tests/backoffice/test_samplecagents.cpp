// The sample list window opened from Dorva's menu inside Dorva's main window on the demo data,
// photographed on a real X server (Xvfb). The test runs itself a second time under xvfb-run;
// that run opens the window and writes the picture, this one checks it.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "f_dorvamain.h"
#include "f_parentdlg.h"
#include "f_samplecagents.h"
#include "testdatabase.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

namespace {

const char* const kChildMode = "KORVENA_SCREENSHOT_CHILD";

QString PicturePath() { return KorvenaTest::BinaryDir() + "/screenshots/dorva-sample-cagents.png"; }

// The run under Xvfb: Dorva's main window, the menu entry, the picture.
void PhotographUnderX() {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  auto main = CreateMainForm<TfrmDorvaMain>();
  main->resize(1200, 760);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  auto* entry = main->findChild<QAction*>("actSampleCagents");
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  auto* window = main->findChild<TfrmSampleCagents*>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->FullyLoaded());
  EXPECT_EQ(window->fdsContents->RecordCount(), 2);  // the demo counterparties
  EXPECT_EQ(window->edbGroupTree->topLevelItemCount(), 1);  // the root of the catalogue
  window->edbGroupTree->expandAll();
  QTest::qWait(400);
  const QString file = TfrmParentDlg::SaveScreenshotOf(main.get(), "frmSampleCagents");
  ASSERT_FALSE(file.isEmpty());
  QDir().mkpath(QFileInfo(PicturePath()).path());
  QFile::remove(PicturePath());
  ASSERT_TRUE(QFile::copy(file, PicturePath()));
  QFile::remove(file);
  main->MdiArea()->closeAllSubWindows();
  QCoreApplication::processEvents();
}

}  // namespace

TEST(SampleListWindow, OpensInDorvaAndIsPhotographedUnderXvfb) {
  if (qEnvironmentVariableIsSet(kChildMode)) {
    PhotographUnderX();
    return;
  }
  const auto& db = KorvenaTest::TestDatabase();
  QString demo;
  for (const QFileInfo& f : QDir(KorvenaTest::SourceDir() + "/db/demo").entryInfoList({"*.sql"}, QDir::Files, QDir::Name)) {
    QFile file(f.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    demo += QString::fromUtf8(file.readAll()) + "\n";
  }
  KorvenaTest::RunIsql(demo + "COMMIT;");
  QFile::remove(PicturePath());

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildMode, "1");
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("KORVENA_DBUSER", db.User);
  env.insert("KORVENA_DBPASS", db.Password);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start("xvfb-run", {"-a", "-s", "-screen 0 1280x800x24", QCoreApplication::applicationFilePath(),
                           "--gtest_filter=SampleListWindow.*", "dbname=" + db.ConnectString});
  ASSERT_TRUE(child.waitForStarted()) << "xvfb-run is not installed";
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  ASSERT_EQ(child.exitCode(), 0) << output.toStdString();

  const QImage image(PicturePath());
  ASSERT_FALSE(image.isNull()) << output.toStdString();
  EXPECT_GE(image.width(), 1000);
  EXPECT_GE(image.height(), 600);
  // Not blank: a drawn window has many colours (text, frames, the tree's red top groups).
  QSet<QRgb> colours;
  bool red = false;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const QRgb c = image.pixel(x, y);
      colours.insert(c);
      red = red || (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60);
    }
  EXPECT_GT(colours.size(), 32);
  EXPECT_TRUE(red) << "the top groups of the tree are drawn in red";
}
