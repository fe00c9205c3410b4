/*
 * Builds the "Aqua Light Slate" look from one set of colour constants. The same constants fill
 * both the application palette and a style sheet template whose @ placeholders are swapped for
 * them. apply sets the base style, then the palette, then the font, then the style sheet. The font
 * helpers pick the first installed family from a list of preferred names, so the same code runs on
 * machines with or without the designed fonts.
 */
#include "app/AquaLightSlate.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace AquaLightSlate {

namespace {

// Slate greys from light to dark, and the aqua accents.
constexpr const char* kSurface = "#e9eef3";
constexpr const char* kSurfaceLight = "#f6f9fb";
constexpr const char* kField = "#ffffff";
constexpr const char* kBorder = "#9aa9b8";
constexpr const char* kText = "#1f2d3a";
constexpr const char* kDisabledText = "#8a96a3";
constexpr const char* kAqua = "#3fb8c8";
constexpr const char* kAquaLight = "#bfeef2";
constexpr const char* kAquaDark = "#238996";

} // namespace

QString styleSheet()
{
    // Placeholders such as @surface are replaced textually below; hex values written inline here
    // are not replaced.
    QString sheet = QStringLiteral(R"(
QMainWindow, QDialog, QMessageBox {
    background-color: @surface;
}
QToolTip {
    color: @text;
    background-color: @aqualight;
    border: 1px solid @aquadark;
}
QLineEdit, QComboBox, QListWidget {
    background-color: @field;
    border: 1px solid @border;
    border-radius: 3px;
    padding: 1px 3px;
    selection-background-color: @aqua;
    selection-color: #ffffff;
}
QLineEdit:focus, QComboBox:focus, QListWidget:focus {
    border: 1px solid @aquadark;
    background-color: #fbffff;
}
QLineEdit:disabled, QComboBox:disabled {
    color: @disabled;
    background-color: @surface;
}
QComboBox QAbstractItemView {
    background-color: @field;
    border: 1px solid @aquadark;
    selection-background-color: @aqua;
    selection-color: #ffffff;
}
QPushButton {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @light, stop:0.5 @surface, stop:1 @aqualight);
    border: 1px solid @border;
    border-radius: 4px;
    padding: 3px 10px;
    min-width: 60px;
}
QPushButton:hover {
    border: 1px solid @aquadark;
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 @aqualight);
}
QPushButton:pressed {
    background-color: @aqua;
    color: #ffffff;
}
QPushButton:focus {
    border: 1px solid @aquadark;
}
QPushButton:default {
    border: 2px solid @aqua;
}
QGroupBox {
    border: 1px solid @border;
    border-radius: 4px;
    margin-top: 8px;
    padding-top: 4px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 8px;
    padding: 0 3px;
}
QCheckBox, QRadioButton {
    spacing: 5px;
    background: transparent;
}
QCheckBox::indicator, QRadioButton::indicator {
    width: 12px;
    height: 12px;
    border: 1px solid @border;
    background-color: @field;
}
QCheckBox::indicator {
    border-radius: 2px;
}
QRadioButton::indicator {
    border-radius: 7px;
}
QCheckBox::indicator:checked, QRadioButton::indicator:checked {
    background-color: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 @aquadark, stop:0.55 @aqua, stop:0.65 @field);
    border: 1px solid @aquadark;
}
QCheckBox::indicator:hover, QRadioButton::indicator:hover {
    border: 1px solid @aquadark;
}
QLabel {
    background: transparent;
}
)");
    // No other placeholder begins with @surface or @light, so the order of these two replacements
    // does not matter.
    sheet.replace(QStringLiteral("@surface"), QLatin1String(kSurface));
    sheet.replace(QStringLiteral("@light"), QLatin1String(kSurfaceLight));
    sheet.replace(QStringLiteral("@field"), QLatin1String(kField));
    sheet.replace(QStringLiteral("@border"), QLatin1String(kBorder));
    sheet.replace(QStringLiteral("@text"), QLatin1String(kText));
    sheet.replace(QStringLiteral("@disabled"), QLatin1String(kDisabledText));
    // @aqualight and @aquadark must be replaced before @aqua, because @aqua is a prefix of both.
    // Done the other way round, "@aqualight" would become the aqua value followed by the word
    // "light", which is not a valid colour.
    sheet.replace(QStringLiteral("@aqualight"), QLatin1String(kAquaLight));
    sheet.replace(QStringLiteral("@aquadark"), QLatin1String(kAquaDark));
    sheet.replace(QStringLiteral("@aqua"), QLatin1String(kAqua));
    return sheet;
}

void apply(QApplication& app)
{
    // If the Fusion style cannot be created, the current platform style stays and only the palette
    // and sheet apply.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    // Starting from the application's palette keeps every role not set here at its existing value.
    // The Disabled group is set only for the three text roles below.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, QColor(kSurface));
    palette.setColor(QPalette::WindowText, QColor(kText));
    palette.setColor(QPalette::Base, QColor(kField));
    palette.setColor(QPalette::AlternateBase, QColor(kSurfaceLight));
    palette.setColor(QPalette::Text, QColor(kText));
    palette.setColor(QPalette::Button, QColor(kSurface));
    palette.setColor(QPalette::ButtonText, QColor(kText));
    palette.setColor(QPalette::Highlight, QColor(kAqua));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(kAquaLight));
    palette.setColor(QPalette::ToolTipText, QColor(kText));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(kDisabledText));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(kDisabledText));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(kDisabledText));
    QApplication::setPalette(palette);

    // The window font of every window and message box. Set for the whole
    // application: under a style sheet a font set on a window does not reach
    // the controls inside it.
    QApplication::setFont(windowFont());
    // The style sheet goes on last, after the palette and the font, so its rules sit on top of
    // both.
    app.setStyleSheet(styleSheet());
}

// The families are tried in list order. If none is installed, or the list is empty, the default
// QFont family stays and only the size and weight are applied. For example, on a machine without
// Arial, arial(19) gives Liberation Sans if that is installed.
QFont font(const QStringList& families, int pixelSize, bool bold)
{
    QFont result;
    for (const QString& family : families) {
        if (QFontDatabase::hasFamily(family)) {
            result.setFamily(family);
            break;
        }
    }
    // The size is set in pixels, not points, so the text height does not depend on the screen's
    // dots per inch.
    result.setPixelSize(pixelSize);
    result.setBold(bold);
    return result;
}

QFont arial(int pixelSize, bool bold)
{
    return font({ QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("DejaVu Sans") },
        pixelSize, bold);
}

QFont bookman(int pixelSize, bool bold)
{
    return font({ QStringLiteral("Bookman Old Style"), QStringLiteral("URW Bookman"),
                    QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif") },
        pixelSize, bold);
}

QFont windowFont()
{
    // The bold argument is left at its default, so the window font is always regular weight.
    return font({ QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") },
        11);
}

} // namespace AquaLightSlate
