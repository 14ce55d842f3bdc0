// The serial scale against the scale double on a pty pair.
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "forms/u_messages.h"
#include "scaledouble.h"
#include "u_barscale.h"

using KorvenaTest::TScaleDouble;

namespace {

struct ScaleOnPty : ::testing::Test {
  TScaleDouble Double;
  TBarScale Scale;
  TScriptedMessages Messages;
  void SetUp() override {
    ASSERT_FALSE(Double.SlaveName().isEmpty());
    QString error;
    ASSERT_TRUE(Scale.Open(Double.SlaveName(), &error)) << error.toStdString();
  }
};

TEST_F(ScaleOnPty, AReplyFrameIsReadOnTheScalesLine) {
  QSignalSpy weights(&Scale, &TBarScale::WeightRead);
  Double.QueueReply(QByteArrayLiteral("BB\r  1.250kg"));
  Scale.Poll();
  QTRY_COMPARE(weights.count(), 1);
  EXPECT_EQ(weights.at(0).at(0).value<TDecimal>(), TDecimal::Parse("1.25"));
  EXPECT_EQ(weights.at(0).at(1).toString(), QStringLiteral("  1.250"));
  EXPECT_TRUE(Double.LineSettingsOk()) << Double.LineSettingsText().toStdString();
  EXPECT_EQ(Scale.Port()->dataBits(), QSerialPort::Data7);
  EXPECT_EQ(Scale.Port()->parity(), QSerialPort::OddParity);
  EXPECT_FALSE(Scale.Listening());
}

TEST_F(ScaleOnPty, AReplyAfterTheStopTickIsNeverTakenByTheNextPoll) {
  QSignalSpy weights(&Scale, &TBarScale::WeightRead);
  QSignalSpy stopped(&Scale, &TBarScale::ListeningStopped);
  Double.QueueReply(TScaleDouble::Frame("  1.500"), /*held=*/true);
  Scale.Poll();
  QTRY_COMPARE(stopped.count(), 1);
  EXPECT_EQ(weights.count(), 0);
  // The late reply reaches the port while nobody listens...
  Double.SendHeld();
  QTRY_VERIFY(Scale.Port()->bytesAvailable() > 0);
  // ...and the next poll takes its own reply.
  Double.QueueReply(TScaleDouble::Frame("  2.250"));
  Scale.Poll();
  QTRY_COMPARE(weights.count(), 1);
  EXPECT_EQ(weights.at(0).at(0).value<TDecimal>(), TDecimal::Parse("2.25"));
  EXPECT_EQ(Double.Polls(), 2);
}

TEST_F(ScaleOnPty, AGarbledReadingIsShownAsAnErrorAndGivesNoWeight) {
  QSignalSpy weights(&Scale, &TBarScale::WeightRead);
  QSignalSpy readings(&Scale, &TBarScale::ReadingReceived);
  Double.QueueReply(TScaleDouble::Frame("1.2?5x "));
  Scale.Poll();
  QTRY_COMPARE(readings.count(), 1);
  EXPECT_EQ(weights.count(), 0);
  EXPECT_EQ(Messages.Texts(),
            QStringList{QStringLiteral("Вага передала значення, яке не є числом: \"1.2?5x\".")});
}

}  // namespace

// Frames and readings: what is taken and what is ignored.
TEST(ScaleFrames, OnlyACompleteFrameWithAKnownPrefixGivesAReading) {
  struct Case {
    QByteArray Reply;
    bool Complete;
    QString Reading;
  } cases[] = {
      {"BB\r000.250kg", true, "000.250"},
      {"@B\r  1.500", true, "  1.500"},
      {"XX\r001.000", false, ""},
      {"@B\r  1.5", false, ""},
      {"@B", false, ""},
      {"@B\n  1.500", false, ""},
  };
  for (const Case& c : cases) {
    bool complete = true;
    EXPECT_EQ(TBarScale::FrameReading(c.Reply, &complete), c.Reading) << c.Reply.toStdString();
    EXPECT_EQ(complete, c.Complete) << c.Reply.toStdString();
  }
}

TEST(ScaleFrames, ReadingsParseWithAPointWhateverTheLocale) {
  QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
  TDecimal w;
  EXPECT_TRUE(TBarScale::ParseReading("  1.500", w));
  EXPECT_EQ(w, TDecimal::Parse("1.5"));
  EXPECT_TRUE(TBarScale::ParseReading("000.000", w));
  EXPECT_TRUE(w.IsZero());
  for (const char* bad : {"", "       ", "1,500  ", "1.2.3  ", "abc    ", "1.5e3  "})
    EXPECT_FALSE(TBarScale::ParseReading(QString::fromLatin1(bad), w)) << bad;
  QLocale::setDefault(QLocale::c());
}
