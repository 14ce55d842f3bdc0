/*
 * Switches the whole application between three looks that differ just in their palette.
 * SetWindowStyle turns an unknown name away first, then installs a new Fusion style and last a
 * palette: one of the two built here or the style's own. No state is kept here; it lives in
 * QApplication.
 */
#include "main/u_styles.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace {

QPalette LightPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0xF3, 0xF3, 0xF3));
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
  p.setColor(QPalette::ToolTipBase, Qt::white);
  p.setColor(QPalette::ToolTipText, Qt::black);
  p.setColor(QPalette::Text, Qt::black);
  p.setColor(QPalette::Button, QColor(0xFD, 0xFD, 0xFD));
  p.setColor(QPalette::ButtonText, Qt::black);
  p.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x00, 0x66, 0xCC));
  // The two-argument setColor writes a role for every colour group, so the disabled greys come
  // last; a plain setColor for Text after them would wipe its grey out.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9E, 0x9E, 0x9E));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9E, 0x9E, 0x9E));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9E, 0x9E, 0x9E));
  return p;
}

QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x20, 0x20, 0x20), base(0x2B, 0x2B, 0x2B), text(0xF0, 0xF0, 0xF0);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x4C, 0xC2, 0xFF));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7A, 0x7A, 0x7A));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7A, 0x7A, 0x7A));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7A, 0x7A, 0x7A));
  return p;
}

}  // namespace

// The match is exact, case included: "windows10" is refused. A name added here without its own
// branch in SetWindowStyle gets the standard palette.
bool IsKnownWindowStyle(const QString& name) {
  return name == QLatin1String("Windows") || name == QLatin1String("Windows10") ||
         name == QLatin1String("Windows10 Dark");
}

bool SetWindowStyle(const QString& name) {
  if (!IsKnownWindowStyle(name)) return false;
  // Set ahead of the palette because the last branch asks the current style for its colours.
  // QApplication owns the style and deletes the one before.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // "Windows" sets a palette too; otherwise a change from "Windows10 Dark" would keep the dark
  // colours.
  if (name == QLatin1String("Windows10 Dark"))
    QApplication::setPalette(DarkPalette());
  else if (name == QLatin1String("Windows10"))
    QApplication::setPalette(LightPalette());
  else
    QApplication::setPalette(QApplication::style()->standardPalette());
  return true;
}
