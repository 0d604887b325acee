/*
 * Turns the toolkit's strings, fonts, colours and alignments into the values Qt widgets take, and
 * Qt strings back into standard ones.
 */
#include "platform/linux/qt/qt_conversions.h"

#include <QApplication>
#include <cmath>

namespace keyturn::platform::qt {

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

std::string toStdString(const QString& text) {
    return text.toStdString();
}

QFont systemFont(ui::Font font) {
    QFont qfont = QApplication::font();
    // Qt takes whole pixel sizes above zero: 12.5 becomes 13, and 0.3, which rounds to 0, is
    // raised to 1.
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize))));
    switch (font.weight) {
        case ui::FontWeight::regular:
            qfont.setWeight(QFont::Normal);
            break;
        case ui::FontWeight::medium:
            qfont.setWeight(QFont::Medium);
            break;
        case ui::FontWeight::semibold:
            qfont.setWeight(QFont::DemiBold);
            break;
    }
    return qfont;
}

QPalette::ColorRole colorRole(ui::Color color) {
    switch (color) {
        case ui::Color::label:
            return QPalette::WindowText;
        case ui::Color::secondaryLabel:
            return QPalette::PlaceholderText;
        case ui::Color::link:
            return QPalette::Link;
        case ui::Color::textBackground:
            return QPalette::Base;
    }
    // Reached only by a value outside the cases above, which gets the ordinary text colour.
    return QPalette::WindowText;
}

Qt::Alignment horizontalAlignment(ui::TextAlignment alignment) {
    switch (alignment) {
        case ui::TextAlignment::natural:
            // Follows the reading direction, so it means right in a right-to-left layout;
            // AlignAbsolute below keeps left and right from being swapped there.
            return Qt::AlignLeading;
        case ui::TextAlignment::left:
            return Qt::AlignLeft | Qt::AlignAbsolute;
        case ui::TextAlignment::center:
            return Qt::AlignHCenter;
        case ui::TextAlignment::right:
            return Qt::AlignRight | Qt::AlignAbsolute;
    }
    return Qt::AlignLeading;
}

QString literalTitle(const std::string& title) {
    // "Save & quit" becomes "Save && quit", which Qt shows with one ampersand.
    return toQString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace keyturn::platform::qt
