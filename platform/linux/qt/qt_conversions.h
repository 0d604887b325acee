#pragma once

// Conversions between the toolkit's values and Qt's.

#include <QFont>
#include <QPalette>
#include <QString>
#include <string>

#include "platform/api/toolkit.h"

namespace keyturn::platform::qt {

QString toQString(const std::string& text);
std::string toStdString(const QString& text);

// The system font at a size in device-independent pixels: the toolkit's sizes are points of
// the interface, so a 13 pt text stands in the same proportion to a 480 wide window.
QFont systemFont(ui::Font font);

QPalette::ColorRole colorRole(ui::Color color);

Qt::Alignment horizontalAlignment(ui::TextAlignment alignment);

// A title for a button or menu item: Qt reads '&' as a mnemonic marker, titles show it as is.
QString literalTitle(const std::string& title);

}  // namespace keyturn::platform::qt
